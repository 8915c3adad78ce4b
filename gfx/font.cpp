// Characters drawn pixel by pixel through the clipped plot, from the current glyph table.
#include "gfx/font.h"

#include <algorithm>

#include "gfx/surfaces.h"
#include "platform/pc.h"

namespace gfx {
namespace {

FontState font;

constexpr std::array<std::uint8_t, 256> MakeBitReverseTable() {
  std::array<std::uint8_t, 256> table{};
  for (int b = 0; b < 256; ++b) {
    int r = 0;
    for (int i = 0; i < 8; ++i) {
      if (b & (1 << i)) r |= 0x80 >> i;
    }
    table[b] = static_cast<std::uint8_t>(r);
  }
  return table;
}

}  // namespace

const std::array<std::uint8_t, 256> BitReverseTable = MakeBitReverseTable();

void GetRomFont() {
  platform::Registers r;
  r.ax = static_cast<std::uint16_t>((platform::kVideoCharGen << 8) | platform::kVideoCharGenInfo);
  r.bx = static_cast<std::uint16_t>(platform::kVideoFontGraphics8x8 << 8);
  platform::Interrupt(platform::kIntVideo, r);
  font.data = r.far_data + r.bp;  // ES:BP
}

void UseRomFont() {
  GetRomFont();
  font.kind = kFontRom;
  font.width = 8;
  font.height = 8;
}

void DrawChar(std::int16_t x, std::int16_t y, std::uint8_t colour, std::uint8_t ch) {
  switch (font.kind) {
    case kFontRom:
    case kFontPlainA0:
    case kFontPlainA1:
    case kFontPlainA2: {
      // Offsets inside the glyph table are 16-bit.
      const std::uint8_t* glyph = font.data + static_cast<std::uint16_t>(ch * font.height);
      // A row byte holds eight columns: a wider FontWidth draws those eight.
      const int width = std::min<int>(font.width, 8);
      for (int i = 1; i <= font.height; ++i) {
        const std::uint8_t b = glyph[i - 1];
        for (int j = 0; j < width; ++j) {
          // The glyph's top row lands one row below the cell's corner.
          if (b & (0x80 >> j)) {
            PutPixel(static_cast<std::int16_t>(x + j), static_cast<std::int16_t>(y + i), colour);
          }
        }
      }
      break;
    }
    case kFontReversed: {
      // The table has no glyph for a code below its first one.
      if (ch < font.first_char) break;
      const int stride = font.width == 0 ? font.height + 1 : font.height;
      const std::uint8_t* glyph =
          font.data + static_cast<std::uint16_t>((ch - font.first_char) * stride);
      for (int i = 0; i < font.height; ++i) {
        const std::uint8_t b = ReverseBits(glyph[i]);
        for (int j = 0; j < 8; ++j) {
          if (b & (0x80 >> j)) {
            PutPixel(static_cast<std::int16_t>(x + j), static_cast<std::int16_t>(y + i), colour);
          }
        }
      }
      break;
    }
    default:
      break;
  }
}

std::uint8_t ReverseBits(std::uint8_t b) {
  return BitReverseTable[b];
}

const FontState& Font() {
  return font;
}
void SetFont(const FontState& state) {
  font = state;
}
void ResetFont() {
  font = FontState{};
}

}  // namespace gfx
