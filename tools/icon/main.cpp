// make-icon: runs the intro headless to its first frame, finds the logo in it and writes a
// square PNG of it (the logo centred on the backdrop's black, reduced by area averaging).
#include <png.h>

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/headless_host.h"
#include "intro/driver.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"
#include "tools/record/frame.h"

namespace {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  const std::uint8_t* At(int x, int y) const {
    return &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
  }
};

// The first frame, as the monitor showed it (4:3), in the DAC's colours.
Picture Backdrop() {
  const tools::BackdropPicture backdrop = tools::CaptureBackdrop();
  if (backdrop.pixels.empty()) throw std::runtime_error("the intro ended before its first frame");
  record::FrameScaler scaler(1, record::Aspect::k4x3);
  Picture picture{scaler.width(), scaler.height(), std::vector<std::uint8_t>(scaler.frame_bytes())};
  scaler.Render(backdrop.pixels.data(), backdrop.dac, picture.rgb.data());
  return picture;
}

// The smallest square around everything that is not black, with a margin of a twelfth.
struct Square {
  int left, top, side;
};
Square LogoSquare(const Picture& picture) {
  int left = picture.width, right = -1, top = picture.height, bottom = -1;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const std::uint8_t* p = picture.At(x, y);
      if (p[0] == 0 && p[1] == 0 && p[2] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) throw std::runtime_error("the first frame is black: no logo to draw");
  const int width = right - left + 1;
  const int height = bottom - top + 1;
  const int side = std::max(width, height) * 13 / 12;
  return {left - (side - width) / 2, top - (side - height) / 2, side};
}

// Each icon pixel is the mean of the source area it covers (black outside the frame).
std::vector<std::uint8_t> Reduce(const Picture& picture, const Square& square, int size) {
  std::vector<std::uint8_t> out;
  out.reserve(static_cast<std::size_t>(size) * size * 3);
  const double step = static_cast<double>(square.side) / size;
  for (int iy = 0; iy < size; ++iy) {
    for (int ix = 0; ix < size; ++ix) {
      double sum[3] = {0, 0, 0};
      const double x0 = ix * step, x1 = x0 + step, y0 = iy * step, y1 = y0 + step;
      for (int sy = static_cast<int>(y0); sy < y1; ++sy) {
        const double h = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = static_cast<int>(x0); sx < x1; ++sx) {
          const double w = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
          const int px = square.left + sx, py = square.top + sy;
          if (px < 0 || py < 0 || px >= picture.width || py >= picture.height) continue;
          const std::uint8_t* p = picture.At(px, py);
          for (int c = 0; c < 3; ++c) sum[c] += w * h * p[c];
        }
      }
      for (int c = 0; c < 3; ++c) {
        out.push_back(static_cast<std::uint8_t>(std::min(255.0, sum[c] / (step * step) + 0.5)));
      }
    }
  }
  return out;
}

void WriteBytes(png_structp png, png_bytep bytes, png_size_t length) {
  auto* file = static_cast<std::FILE*>(png_get_io_ptr(png));
  if (std::fwrite(bytes, 1, length, file) != length) png_error(png, "write failed");
}

void FlushFile(png_structp png) {
  std::fflush(static_cast<std::FILE*>(png_get_io_ptr(png)));
}

bool WritePng(const std::string& path, const std::vector<std::uint8_t>& rgb, int size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  bool written = false;
  if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
    png_set_write_fn(png, file, WriteBytes, FlushFile);
    png_set_IHDR(png, info, static_cast<png_uint_32>(size), static_cast<png_uint_32>(size), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < size; ++y) {
      png_write_row(png, rgb.data() + static_cast<std::size_t>(y) * size * 3);
    }
    png_write_end(png, nullptr);
    written = true;
  }
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Writes the desktop icon: the logo of the intro's first frame, square."};
  std::string out;
  int size = 256;
  app.add_option("--out,-o", out, "the PNG file to write")->required();
  app.add_option("--size", size, "width and height in pixels")
      ->check(CLI::Range(16, 1024))
      ->capture_default_str();
  CLI11_PARSE(app, argc, argv);
  try {
    const Picture backdrop = Backdrop();
    if (!WritePng(out, Reduce(backdrop, LogoSquare(backdrop), size), size)) {
      std::fprintf(stderr, "make-icon: cannot write %s\n", out.c_str());
      return 1;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "make-icon: %s\n", e.what());
    return 1;
  }
  return 0;
}
