// Checks on the 8x8 character table: the shapes that text layout and box frames depend on.
#include "platform/rom_font.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <map>
#include <string>

namespace {

using Glyph = std::array<std::uint8_t, 8>;

Glyph GlyphOf(int code) {
  Glyph g{};
  for (int r = 0; r < 8; ++r) g[r] = platform::kRomFont8x8[8 * code + r];
  return g;
}

bool Lit(const Glyph& g, int row, int column) {
  return (g[row] >> (7 - column)) & 1;
}

// A column of the cell as a byte, top row in bit 7, so it reads like a row does.
std::uint8_t ColumnBits(const Glyph& g, int column) {
  std::uint8_t bits = 0;
  for (int r = 0; r < 8; ++r) {
    if (Lit(g, r, column)) bits |= static_cast<std::uint8_t>(0x80 >> r);
  }
  return bits;
}

std::string Hex(int code) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  return std::string{kDigits[code >> 4], kDigits[code & 15], 'h'};
}

TEST(RomFont, GeometricGlyphsAreExact) {
  struct Case {
    int code;
    Glyph rows;
  };
  const Case cases[] = {
      {0x00, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0x20, {0, 0, 0, 0, 0, 0, 0, 0}},
      {0xFF, {0, 0, 0, 0, 0, 0, 0, 0}},
      // The card suits' club and spade as the PC draws them: the spade has a stem of its own.
      {0x05, {0x38, 0x7C, 0x38, 0xFE, 0xFE, 0x7C, 0x38, 0x7C}},
      {0x06, {0x10, 0x10, 0x38, 0x7C, 0xFE, 0x7C, 0x38, 0x7C}},
      {0xDB, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0xDC, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0xDD, {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}},
      {0xDE, {0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F, 0x0F}},
      {0xDF, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      // The small filled square: rows 2..5, columns 2..5, nothing else.
      {0xFE, {0, 0, 0x3C, 0x3C, 0x3C, 0x3C, 0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GlyphOf(c.code), c.rows) << Hex(c.code);
  }
}

TEST(RomFont, ShadesGetDarkerInOrder) {
  auto lit = [](int code) {
    int n = 0;
    for (std::uint8_t row : GlyphOf(code)) n += std::popcount(row);
    return n;
  };
  EXPECT_LT(0, lit(0xB0));
  EXPECT_LT(lit(0xB0), lit(0xB1));
  EXPECT_LT(lit(0xB1), lit(0xB2));
  EXPECT_LT(lit(0xB2), 64);
}

// Box pieces join their neighbours only if every line leaves the cell at the same place: single
// verticals on columns 3-4, double verticals on columns 2-3 and 5-6, single horizontals on row 4,
// double horizontals on rows 2 and 4. Each case lists what leaves through the top, bottom, left
// and right edge: '.' nothing, 's' a single line, 'd' a double line.
TEST(RomFont, BoxDrawingLinesMeetAtTheCellEdges) {
  const std::map<int, const char*> edges = {
      {0xB3, "ss.."}, {0xB4, "sss."}, {0xB5, "ssd."}, {0xB6, "dds."}, {0xB7, ".ds."},
      {0xB8, ".sd."}, {0xB9, "ddd."}, {0xBA, "dd.."}, {0xBB, ".dd."}, {0xBC, "d.d."},
      {0xBD, "d.s."}, {0xBE, "s.d."}, {0xBF, ".ss."}, {0xC0, "s..s"}, {0xC1, "s.ss"},
      {0xC2, ".sss"}, {0xC3, "ss.s"}, {0xC4, "..ss"}, {0xC5, "ssss"}, {0xC6, "ss.d"},
      {0xC7, "dd.s"}, {0xC8, "d..d"}, {0xC9, ".d.d"}, {0xCA, "d.dd"}, {0xCB, ".ddd"},
      {0xCC, "dd.d"}, {0xCD, "..dd"}, {0xCE, "dddd"}, {0xCF, "s.dd"}, {0xD0, "d.ss"},
      {0xD1, ".sdd"}, {0xD2, ".dss"}, {0xD3, "d..s"}, {0xD4, "s..d"}, {0xD5, ".s.d"},
      {0xD6, ".d.s"}, {0xD7, "ddss"}, {0xD8, "ssdd"}, {0xD9, "s.s."}, {0xDA, ".s.s"},
  };
  ASSERT_EQ(edges.size(), 0xDAu - 0xB3u + 1u);
  auto vertical = [](char kind) -> std::uint8_t {
    return kind == 's' ? 0x18 : kind == 'd' ? 0x36 : 0x00;
  };
  auto horizontal = [](char kind) -> std::uint8_t {
    return kind == 's' ? 0x08 : kind == 'd' ? 0x28 : 0x00;  // row 4; rows 2 and 4
  };
  for (const auto& [code, e] : edges) {
    const Glyph g = GlyphOf(code);
    EXPECT_EQ(g[0], vertical(e[0])) << Hex(code) << " top edge";
    EXPECT_EQ(g[7], vertical(e[1])) << Hex(code) << " bottom edge";
    EXPECT_EQ(ColumnBits(g, 0), horizontal(e[2])) << Hex(code) << " left edge";
    EXPECT_EQ(ColumnBits(g, 7), horizontal(e[3])) << Hex(code) << " right edge";
  }
  // The straight pieces are lines from edge to edge and nothing else.
  EXPECT_EQ(GlyphOf(0xC4), (Glyph{0, 0, 0, 0, 0xFF, 0, 0, 0}));
  EXPECT_EQ(GlyphOf(0xCD), (Glyph{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));
  EXPECT_EQ(GlyphOf(0xB3), (Glyph{0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18, 0x18}));
  EXPECT_EQ(GlyphOf(0xBA), (Glyph{0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36, 0x36}));
}

TEST(RomFont, PrintableAsciiIsDrawnAndEveryGlyphIsDistinct) {
  for (int c = 0x21; c <= 0x7E; ++c) {
    EXPECT_NE(GlyphOf(c), Glyph{}) << Hex(c) << " is blank";
  }
  // A glyph pasted twice by mistake shows up as a duplicate; only the blanks may repeat.
  std::map<Glyph, int> first_code;
  for (int c = 0; c < 256; ++c) {
    const Glyph g = GlyphOf(c);
    if (g == Glyph{}) continue;
    const auto [it, inserted] = first_code.emplace(g, c);
    EXPECT_TRUE(inserted) << Hex(c) << " repeats " << Hex(it->second);
  }
}

// Text is laid out on an 8-pixel grid, so letters and digits must keep to the shared box: the
// body on rows 0..6 (capitals, digits and ascenders from row 0), row 7 only for descenders, and
// column 7 clear as the gap to the next character.
TEST(RomFont, LettersAndDigitsKeepToTheTextGrid) {
  const std::string descenders = "gjpqy";
  auto check = [&](char c, bool full_height) {
    const Glyph g = GlyphOf(static_cast<unsigned char>(c));
    const std::string name(1, c);
    EXPECT_EQ(ColumnBits(g, 7), 0) << name << " touches the spacing column";
    EXPECT_NE(g[6], 0) << name << " does not reach the baseline row";
    if (full_height) {
      EXPECT_NE(g[0], 0) << name << " is not full height";
    }
    const bool descends = descenders.find(c) != std::string::npos;
    EXPECT_EQ(g[7] != 0, descends) << name << " row 7";
  };
  for (char c = 'A'; c <= 'Z'; ++c) check(c, true);
  for (char c = '0'; c <= '9'; ++c) check(c, true);
  const std::string ascenders = "bdfhklt";
  for (char c = 'a'; c <= 'z'; ++c) check(c, ascenders.find(c) != std::string::npos);
}

}  // namespace
