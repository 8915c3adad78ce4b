// The monitor's side of the VGA: display memory through the 256-entry DAC into 32-bit window
// pixels, scaled by the window geometry, converting only what changed since the last frame.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/geometry.h"
#include "platform/pc.h"

namespace host {

// A DAC component (6 bits) as an 8-bit intensity: 0 -> 0, 63 -> 255.
constexpr std::uint8_t DacTo8Bit(std::uint8_t v) {
  return static_cast<std::uint8_t>(((v & 0x3F) * 255 + 31) / 63);
}

// Where the 8-bit channels sit in a 32-bit pixel (each a multiple of 8), plus bits always set
// (an opaque alpha).
struct PixelLayout {
  int red_shift = 16;
  int green_shift = 8;
  int blue_shift = 0;
  std::uint32_t always = 0;
};
// R, G, B, A bytes in memory order (on a little-endian machine), opaque: a canvas's pixels, a
// picture handed to chafa or sent as an image.
inline constexpr PixelLayout kRgbaBytes{0, 8, 16, 0xFF000000u};

// Mixes two 32-bit pixels channel by channel: weight/256 of `b`.
std::uint32_t BlendPixels(std::uint32_t a, std::uint32_t b, unsigned weight);

class Scaler {
 public:
  // The whole window's 32-bit pixels, `pitch` bytes a row; the next Update redraws all.
  void SetTarget(std::uint32_t* pixels, int pitch, const Geometry& geometry, PixelLayout layout);
  // The next Update redraws everything, bars included.
  void Invalidate() { full_ = true; }

  // Brings the window pixels up to date with display memory and the DAC; gives the window
  // rectangles it wrote (empty when nothing changed). A DAC that differs from the last one
  // shown recolours everything.
  const std::vector<Rect>& Update(const std::uint8_t* display, const platform::DacTable& dac);

  const Geometry& geometry() const { return geometry_; }

 private:
  struct Span {
    int lo = 0;  // first changed source column; lo > hi means unchanged
    int hi = -1;
  };
  void BuildPalette(const platform::DacTable& dac);
  void ScaleLine(const std::uint8_t* source_row, int c0, int c1, std::uint32_t* out) const;
  void ClearWindow();

  std::uint32_t* pixels_ = nullptr;
  int pitch_ = 0;  // in pixels
  Geometry geometry_;
  PixelLayout layout_;
  bool full_ = true;
  bool have_palette_ = false;
  platform::DacTable dac_{};  // the DAC the palette was built from
  std::array<std::uint32_t, 256> palette_{};
  std::array<std::uint8_t, platform::kDisplayBytes> shown_{};
  std::array<Span, kScreenHeight> changed_{};
  // Which picture columns show a run of source columns (see Coverage in the .cpp).
  std::vector<int> column_lo_, column_hi_;
  std::vector<std::uint32_t> line_a_, line_b_;
  std::vector<Rect> rects_;
};

}  // namespace host
