// The intro's scene data: the seven stored text pages, the line origins, the ball bitmap and
// the ball's palette shades.
#pragma once

#include <array>
#include <cstdint>

namespace intro {

inline constexpr int kLinesPerPage = 12;
inline constexpr int kPageCount = 7;
inline constexpr int kLineBytes = 256;

using TextLine = std::array<std::uint8_t, kLineBytes>;  // byte 0 the length, then the characters
using TextPage = std::array<TextLine, kLinesPerPage>;   // 3,072 bytes

struct LineOrigin {
  std::int16_t x;
  std::int16_t y;
};

inline constexpr int kBallWidth = 15;
inline constexpr int kBallHeight = 12;

struct BallShade {
  std::uint8_t index, red, green, blue;
};

extern const std::array<TextPage, kPageCount> TextPages;  // page 1 at [0]
extern const std::array<LineOrigin, kLinesPerPage> LineOrigins;
extern const std::array<std::uint8_t, kBallWidth * kBallHeight> BallSprite;
extern const std::array<BallShade, 7> BallShades;

}  // namespace intro
