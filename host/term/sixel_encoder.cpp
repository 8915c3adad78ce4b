// Cells as sixel images, written here rather than by chafa: each rectangle's palette is its own
// colours, so the terminal shows the frame within what sixel's percentages keep of a colour.
#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "host/term/encoder.h"
#include "host/term/escapes.h"

namespace host::term {
namespace {

class SixelEncoder : public Encoder {
 public:
  void Cleared(std::string& /*out*/) override {}

  void Encode(const CellPicture& picture, const CellRect& cells, bool /*whole*/,
              std::string& out) override {
    AppendSixel(picture, cells, out);
  }

 private:
  // A sixel image of a cell rectangle, its palette the rectangle's own colours. Blends may make
  // more than 256 colours: such a rectangle goes as two, down to single rows of cells, where
  // any colours beyond 256 take the nearest of the first 256.
  void AppendSixel(const CellPicture& picture, const CellRect& r, std::string& out) {
    const int x0 = r.x * picture.grid.width;
    const int y0 = r.y * picture.grid.height;
    const int w = r.columns * picture.grid.width;
    const int h = r.rows * picture.grid.height;
    palette_of_.clear();
    colours_.clear();
    indices_.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row =
          picture.pixels + static_cast<std::size_t>(y0 + y) * picture.width + x0;
      for (int x = 0; x < w; ++x) {
        const std::uint32_t rgb = row[x] & 0xFFFFFFu;
        auto found = palette_of_.find(rgb);
        if (found == palette_of_.end()) {
          std::uint8_t index = 0;
          if (colours_.size() < 256) {
            index = static_cast<std::uint8_t>(colours_.size());
            colours_.push_back(rgb);
          } else if (r.rows > 1) {
            const int top = r.rows / 2;
            AppendSixel(picture, {r.x, r.y, r.columns, top}, out);
            AppendSixel(picture, {r.x, r.y + top, r.columns, r.rows - top}, out);
            return;
          } else {
            index = Nearest(rgb);
          }
          found = palette_of_.emplace(rgb, index).first;
        }
        indices_[static_cast<std::size_t>(y) * w + x] = found->second;
      }
    }
    AppendMove(out, picture.place.x + r.x, picture.place.y + r.y);
    // P2 = 1: pixels a band does not set keep what they showed.
    out += "\x1bP0;1;0q\"1;1;";
    AppendNumber(out, w);
    out += ';';
    AppendNumber(out, h);
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      out += '#';
      AppendNumber(out, static_cast<int>(i));
      out += ";2";
      for (int shift : {0, 8, 16}) {  // red, green, blue in memory order
        out += ';';
        AppendNumber(out, static_cast<int>(((colours_[i] >> shift & 0xFF) * 100 + 127) / 255));
      }
    }
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(w));
    for (int band = 0; band < h; band += 6) {
      const int band_rows = std::min(6, h - band);
      std::array<bool, 256> used{};
      for (int y = band; y < band + band_rows; ++y) {
        for (int x = 0; x < w; ++x) used[indices_[static_cast<std::size_t>(y) * w + x]] = true;
      }
      bool first_colour = true;
      for (std::size_t colour = 0; colour < colours_.size(); ++colour) {
        if (!used[colour]) continue;
        std::fill(bits.begin(), bits.end(), 0);
        for (int dy = 0; dy < band_rows; ++dy) {
          const std::uint8_t* row = indices_.data() + static_cast<std::size_t>(band + dy) * w;
          for (int x = 0; x < w; ++x) {
            if (row[x] == colour)
              bits[static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>(1 << dy);
          }
        }
        if (!first_colour) out += '$';
        first_colour = false;
        out += '#';
        AppendNumber(out, static_cast<int>(colour));
        // Trailing empty sixels need not be sent.
        int end = w;
        while (end > 0 && bits[static_cast<std::size_t>(end - 1)] == 0) --end;
        for (int x = 0; x < end;) {
          const std::uint8_t b = bits[static_cast<std::size_t>(x)];
          int run = 1;
          while (x + run < end && bits[static_cast<std::size_t>(x + run)] == b) ++run;
          const char symbol = static_cast<char>(63 + b);
          if (run > 3) {
            out += '!';
            AppendNumber(out, run);
            out += symbol;
          } else {
            out.append(static_cast<std::size_t>(run), symbol);
          }
          x += run;
        }
      }
      out += '-';
    }
    out += "\x1b\\";
  }

  std::uint8_t Nearest(std::uint32_t rgb) const {
    std::uint8_t best = 0;
    int best_distance = 1 << 30;
    for (std::size_t i = 0; i < colours_.size(); ++i) {
      int distance = 0;
      for (int shift : {0, 8, 16}) {
        const int d =
            static_cast<int>(rgb >> shift & 0xFF) - static_cast<int>(colours_[i] >> shift & 0xFF);
        distance += d * d;
      }
      if (distance < best_distance) {
        best_distance = distance;
        best = static_cast<std::uint8_t>(i);
      }
    }
    return best;
  }

  std::map<std::uint32_t, std::uint8_t> palette_of_;  // an image's colours
  std::vector<std::uint32_t> colours_;
  std::vector<std::uint8_t> indices_;
};

}  // namespace

std::unique_ptr<Encoder> MakeSixelEncoder() {
  return std::make_unique<SixelEncoder>();
}

}  // namespace host::term
