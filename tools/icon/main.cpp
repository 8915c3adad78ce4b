// make-icon: runs the intro headless to its first frame, takes the first and the last letter of
// the logo from it (the Z and the X, with their bevel and shadow) and writes them side by side
// as a square PNG, big enough to read at desktop sizes: the whole name would be a thin strip.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/headless_host.h"
#include "intro/driver.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"
#include "tools/common/png_writer.h"
#include "tools/record/frame.h"

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  Picture(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0) {}
  std::uint8_t* At(int x, int y) { return &rgb[3 * (static_cast<std::size_t>(y) * width + x)]; }
  const std::uint8_t* At(int x, int y) const {
    return &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
  }
  bool Black(int x, int y) const {
    const std::uint8_t* p = At(x, y);
    return p[0] == 0 && p[1] == 0 && p[2] == 0;
  }
};

// The first frame in the DAC's colours, one pixel a pixel of display memory.
Picture Backdrop() {
  const tools::BackdropPicture backdrop = tools::CaptureBackdrop();
  if (backdrop.pixels.empty()) throw std::runtime_error("the intro ended before its first frame");
  record::FrameScaler scaler(1, record::Aspect::kSquare);
  Picture picture(scaler.width(), scaler.height());
  scaler.Render(backdrop.pixels.data(), backdrop.dac, picture.rgb.data());
  return picture;
}

// Columns [left, right] of one letter, its bevel and its shadow.
struct Span {
  int left, right;
  int width() const { return right - left + 1; }
};

// The logo's letters: the runs of columns that are not wholly black, wider than the small
// glyphs beside the name. Rows [top, bottom] are where anything is not black.
struct Letters {
  std::vector<Span> spans;
  int top, bottom;
};
Letters FindLetters(const Picture& picture) {
  constexpr int kMinLetterWidth = 8;  // the glyphs are 3 wide, a letter about 20
  Letters letters{{}, picture.height, -1};
  int run_left = -1;
  for (int x = 0; x <= picture.width; ++x) {
    bool lit = false;
    for (int y = 0; x < picture.width && y < picture.height; ++y) {
      if (picture.Black(x, y)) continue;
      lit = true;
      letters.top = std::min(letters.top, y);
      letters.bottom = std::max(letters.bottom, y);
    }
    if (lit && run_left < 0) run_left = x;
    if (!lit && run_left >= 0) {
      if (x - run_left >= kMinLetterWidth) letters.spans.push_back({run_left, x - 1});
      run_left = -1;
    }
  }
  if (letters.spans.size() < 2) {
    throw std::runtime_error("the first frame shows " + std::to_string(letters.spans.size()) +
                             " letters, not a name to take two from");
  }
  return letters;
}

// The first and the last letter, the second where the second letter of the name stands: the
// logo's own spacing.
Picture FirstAndLast(const Picture& backdrop, const Letters& letters) {
  const Span first = letters.spans.front();
  const Span last = letters.spans.back();
  const int second_left = letters.spans[1].left - first.left;
  Picture pair(second_left + last.width(), letters.bottom - letters.top + 1);
  auto copy = [&](const Span& span, int to_x) {
    for (int y = 0; y < pair.height; ++y) {
      for (int x = 0; x < span.width(); ++x) {
        const std::uint8_t* from = backdrop.At(span.left + x, letters.top + y);
        std::copy(from, from + 3, pair.At(to_x + x, y));
      }
    }
  };
  copy(first, 0);
  copy(last, second_left);
  return pair;
}

// The monitor showed mode 13h at 4:3: a pixel is 6/5 as tall as it is wide.
constexpr double kPixelHeight = 1.2;
// Black around the letters, a fraction of the icon's side on each side.
constexpr double kMargin = 1.0 / 24;

// The letters centred on black in a square of `size` pixels as tall as the margin allows; each
// icon pixel is the mean of the picture's area it covers (so small sizes are smooth and large
// ones keep the logo's pixels, with soft edges).
std::vector<std::uint8_t> Square(const Picture& picture, int size) {
  const double shown_height = picture.height * kPixelHeight;
  const double side = std::max<double>(picture.width, shown_height) / (1 - 2 * kMargin);
  const double step_x = side / size;
  const double step_y = side / size / kPixelHeight;
  const double left = (picture.width - side) / 2;
  const double top = (picture.height - side / kPixelHeight) / 2;
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(size) * size * 3);
  for (int iy = 0; iy < size; ++iy) {
    for (int ix = 0; ix < size; ++ix) {
      double sum[3] = {0, 0, 0};
      const double x0 = left + ix * step_x, x1 = x0 + step_x;
      const double y0 = top + iy * step_y, y1 = y0 + step_y;
      for (int sy = std::max(0, static_cast<int>(std::floor(y0)));
           sy < std::min<double>(y1, picture.height); ++sy) {
        const double h = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = std::max(0, static_cast<int>(std::floor(x0)));
             sx < std::min<double>(x1, picture.width); ++sx) {
          const double w = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
          const std::uint8_t* p = picture.At(sx, sy);
          for (int c = 0; c < 3; ++c) sum[c] += w * h * p[c];
        }
      }
      for (int c = 0; c < 3; ++c) {
        out.push_back(static_cast<std::uint8_t>(std::min(255.0, sum[c] / (step_x * step_y) + 0.5)));
      }
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the desktop icon: the Z and the X of the intro's logo, square."};
  std::string out;
  int size = 256;
  app.add_option("--out,-o", out, "the PNG file to write")->required();
  app.add_option("--size", size, "width and height in pixels")
      ->check(CLI::Range(16, 1024))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  try {
    const Picture backdrop = Backdrop();
    const std::vector<std::uint8_t> icon =
        Square(FirstAndLast(backdrop, FindLetters(backdrop)), size);
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr) throw std::runtime_error("cannot write " + out);
    try {
      tools::WritePng(file, icon.data(), size, size);
    } catch (...) {
      std::fclose(file);
      throw;
    }
    if (std::fclose(file) != 0) throw std::runtime_error("cannot write " + out);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
