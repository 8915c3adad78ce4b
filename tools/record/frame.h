// What a modern screen shows of a mode-13h frame: the DAC's 6-bit colours made 8-bit, whole-factor
// pixel scaling, and the 4:3 stretch of 200 rows to 240 that the VGA's tall pixels gave.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace record {

inline constexpr int kSourceWidth = 320;
inline constexpr int kSourceHeight = 200;
inline constexpr int kMaxScale = 16;

// A 6-bit DAC component as an 8-bit one: 0 stays 0 and 63 becomes 255 (a shift would give 252).
constexpr std::uint8_t DacComponent(std::uint8_t v) {
  return static_cast<std::uint8_t>((v * 255 + 31) / 63);
}

using Rgb = std::array<std::uint8_t, 3>;
using Palette = std::array<Rgb, 256>;
Palette PaletteFromDac(const platform::DacTable& dac);

enum class Aspect : std::uint8_t {
  kSquare,     // one output row per source row (times the scale)
  kFourThree,  // 240 rows for every 200, as the monitor showed mode 13h
};

// Where an output row comes from: one source row, or a blend of two neighbouring ones.
// `second_weight` is out of kBlendTotal; 0 means a plain copy of `first`.
inline constexpr int kBlendTotal = 5;
struct RowSource {
  int first;
  int second;
  int second_weight;
};

// The rows of the stretch: the source first made `scale` times taller (each row repeated), then
// resampled evenly to 6/5 of that height. Each output row covers 5/6 of a tall row, so it lies
// inside one tall row (a copy) or across the edge of two (a blend weighted by how much of each it
// covers). Every source row thus gets the same height, 6·scale/5 rows, and none looks thicker.
std::vector<RowSource> StretchRows(int scale);

// Turns indexed frames into packed RGB24 rows at the asked scale and aspect.
class FrameScaler {
 public:
  FrameScaler(int scale, Aspect aspect);
  int width() const { return width_; }
  int height() const { return height_; }
  std::size_t frame_bytes() const { return static_cast<std::size_t>(width_) * height_ * 3; }
  const std::vector<RowSource>& rows() const { return rows_; }

  // `indexed` is 320 x 200 palette indices, top row first; `out` takes frame_bytes().
  void Render(const std::uint8_t* indexed, const Palette& palette, std::uint8_t* out);

 private:
  int scale_;
  int width_;
  int height_;
  std::vector<RowSource> rows_;
};

}  // namespace record
