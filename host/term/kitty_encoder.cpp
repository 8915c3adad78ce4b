// Cells as kitty graphics: the picture is one image, placed once; changes edit its pixels in
// place.
#include <glib.h>

#include <string_view>
#include <vector>

#include "host/term/encoder.h"
#include "host/term/escapes.h"

namespace host::term {
namespace {

// The picture's image number, and the largest chunk of base64 in one escape.
constexpr int kKittyImage = 1;
constexpr std::size_t kKittyChunk = 4096;

// Each Encode copies the rectangle's pixels into rgb_, base64-encodes them with GLib, and writes
// them as one or more kitty graphics escapes; the first escape carries the control keys, the rest
// only data.
class KittyEncoder : public Encoder {
 public:
  void Cleared(std::string& out) override {
    // Deletes every image (d=A), with replies suppressed (q=2).
    out += "\x1b_Ga=d,d=A,q=2\x1b\\";  // images of an earlier layout
  }

  void Encode(const CellPicture& picture, const CellRect& r, bool whole,
              std::string& out) override {
    // Pixel origin and size come from cells times the cell's pixel size: r.x = 3 with
    // 10-pixel-wide cells gives px = 30.
    const int px = r.x * picture.grid.width;
    const int py = r.y * picture.grid.height;
    const int w = r.columns * picture.grid.width;
    const int h = r.rows * picture.grid.height;
    rgb_.clear();
    rgb_.reserve(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row =
          picture.pixels + static_cast<std::size_t>(py + y) * picture.width + px;
      for (int x = 0; x < w; ++x) {
        // Each 32-bit pixel gives its low three bytes, lowest first, as the three bytes of f=24
        // data; its top byte is dropped.
        rgb_.push_back(static_cast<std::uint8_t>(row[x]));
        rgb_.push_back(static_cast<std::uint8_t>(row[x] >> 8));
        rgb_.push_back(static_cast<std::uint8_t>(row[x] >> 16));
      }
    }
    gchar* encoded = g_base64_encode(rgb_.data(), rgb_.size());
    const std::string_view data(encoded);
    std::string control;
    if (whole) {
      AppendMove(out, picture.place.x, picture.place.y);
      control = "a=T,q=2,C=1,f=24,i=" + std::to_string(kKittyImage) + ",s=" + std::to_string(w) +
                ",v=" + std::to_string(h) + ",c=" + std::to_string(picture.place.columns) +
                ",r=" + std::to_string(picture.place.rows);
    } else {
      control = "a=f,r=1,q=2,f=24,i=" + std::to_string(kKittyImage) + ",x=" + std::to_string(px) +
                ",y=" + std::to_string(py) + ",s=" + std::to_string(w) + ",v=" + std::to_string(h);
    }
    // Runs at least once, so empty data still sends the control keys. For 10000 base64 bytes,
    // chunks start at 0, 4096 and 8192, and only the last has m=0.
    for (std::size_t at = 0; at < data.size() || at == 0; at += kKittyChunk) {
      const bool more = at + kKittyChunk < data.size();
      out += "\x1b_G";
      if (at == 0) {
        out += control;
        out += ',';
      }
      out += more ? "m=1;" : "m=0;";
      out.append(data.substr(at, kKittyChunk));
      out += "\x1b\\";
      if (data.empty()) break;
    }
    g_free(encoded);
  }

 private:
  // Kept between calls so its capacity is reused.
  std::vector<std::uint8_t> rgb_;
};

}  // namespace

std::unique_ptr<Encoder> MakeKittyEncoder() {
  return std::make_unique<KittyEncoder>();
}

}  // namespace host::term
