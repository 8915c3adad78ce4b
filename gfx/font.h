// Text in the video BIOS's 8x8 font (and the library's second, bit-reversed glyph layout).
#pragma once

#include <array>
#include <cstdint>

namespace gfx {

inline constexpr std::uint8_t kFontRom = 0x90;       // plain layout, set by UseRomFont
inline constexpr std::uint8_t kFontPlainA0 = 0xA0;   // plain layout
inline constexpr std::uint8_t kFontPlainA1 = 0xA1;   // plain layout
inline constexpr std::uint8_t kFontPlainA2 = 0xA2;   // plain layout
inline constexpr std::uint8_t kFontReversed = 0xA3;  // reversed layout

struct FontState {
  const std::uint8_t* data = nullptr;  // FontData
  std::uint8_t width = 0;              // FontWidth
  std::uint8_t height = 0;             // FontHeight
  std::uint8_t kind = 0;               // FontKind
  std::uint8_t first_char = 0;         // FontFirstChar
};

extern const std::array<std::uint8_t, 256> BitReverseTable;

void GetRomFont();
void UseRomFont();
void DrawChar(std::int16_t x, std::int16_t y, std::uint8_t colour, std::uint8_t ch);
std::uint8_t ReverseBits(std::uint8_t b);

const FontState& Font();
void SetFont(const FontState& font);  // the whole font state at once, for tests of the layouts
void ResetFont();                     // program load: every field 0

}  // namespace gfx
