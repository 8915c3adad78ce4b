// The board's sign: the ZORVEX name drawn into a 320 x 200 indexed picture with its palette.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace logo {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;

// Where the sign lies: every pixel outside this block is colour 0.
inline constexpr int kSignLeft = 77;
inline constexpr int kSignRight = 227;
inline constexpr int kSignTop = 6;
inline constexpr int kSignBottom = 67;

// The column of four small glyphs to the right of the name.
inline constexpr int kGlyphLeft = 225;
inline constexpr int kGlyphTop = 36;
inline constexpr int kGlyphCount = 4;
inline constexpr int kGlyphSize = 3;
inline constexpr int kGlyphPitch = 4;  // rows from one glyph's top to the next one's

// Colours the picture uses (palette entries).
inline constexpr std::uint8_t kBackground = 0;
inline constexpr std::uint8_t kSpeck = 1;          // sprinkled into the blue fill
inline constexpr std::uint8_t kWhite = 15;         // the text pages' letters; not in the picture
inline constexpr std::uint8_t kOutlineLight = 16;  // greys 16 (light) .. 24 (dark)
inline constexpr std::uint8_t kOutlineDark = 24;
inline constexpr std::uint8_t kShadowGrey = kOutlineDark;  // the drop shadow
inline constexpr std::uint8_t kFillLight = 146;            // blues 146 (light) .. 159 (dark)
inline constexpr std::uint8_t kFillDark = 159;
inline constexpr std::array<std::uint8_t, kGlyphSize> kGlyphRowColours = {141, 147, 152};

inline constexpr std::uint32_t kDefaultSeed = 0x2042B5u;

using Rgb = std::array<std::uint8_t, 3>;

struct Picture {
  std::vector<std::uint8_t> pixels;  // kWidth x kHeight palette indices, top row first
  std::array<Rgb, 256> palette;      // 8-bit components, as a PCX file stores them
  std::array<Rgb, 16> header_palette;
};

// Draws the sign; the same seed always gives the same picture.
Picture DrawLogo(std::uint32_t seed = kDefaultSeed);

}  // namespace logo
