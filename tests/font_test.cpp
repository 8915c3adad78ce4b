// Characters of the current font drawn through the clipped pixel plot: the ROM font, the two
// glyph layouts chosen by FontKind, and the bit-reversal table.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gfx/font.h"
#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"
#include "tests/scene_fixture.h"

namespace {

using Frame = std::vector<std::uint8_t>;
using testing_support::FirstDifference;

constexpr std::uint8_t kBackground = 3;
constexpr std::uint8_t kInk = 15;

// A glyph whose rows tell left from right and top from bottom.
constexpr std::uint8_t kRows[8] = {0x80, 0x41, 0x22, 0x14, 0x0F, 0xF0, 0x01, 0xC3};

class FontTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    Boot();
    gfx::VgaInit();
    gfx::SetTarget(gfx::kTargetVirtual);
    gfx::ClearTarget(kBackground);
    // Plain table: glyph 'A' (41h) holds kRows; every other glyph is solid.
    plain.assign(256 * 8, 0xFF);
    std::copy(std::begin(kRows), std::end(kRows), plain.begin() + 0x41 * 8);
  }

  // What a plain-layout glyph of kRows at (x, y) must leave: rows y+1.., bit 7 leftmost.
  static Frame PlainExpected(int x, int y, int width, int height) {
    Frame f(64000, kBackground);
    for (int i = 1; i <= height; ++i) {
      for (int j = 0; j < width; ++j) {
        const int px = x + j, py = y + i;
        if ((kRows[i - 1] & (0x80 >> j)) && px >= 0 && px < 320 && py >= 0 && py < 200) {
          f[px + 320 * py] = kInk;
        }
      }
    }
    return f;
  }

  std::vector<std::uint8_t> plain;
};

TEST_F(FontTest, UseRomFontTakesTheBiosPointer) {
  gfx::ResetFont();
  testing_support::ClearLog();
  gfx::UseRomFont();
  EXPECT_EQ(LogText(), (std::vector<std::string>{"int 10h AX=1130h BX=0100h CX=0000h DX=0000h"}));
  platform::Registers r;
  r.ax = 0x1130;
  r.bx = 0x0100;
  platform::Interrupt(platform::kIntVideo, r);
  const gfx::FontState& font = gfx::Font();
  EXPECT_EQ(font.data, r.far_data + r.bp);
  EXPECT_EQ(font.kind, 0x90);
  EXPECT_EQ(font.width, 8);
  EXPECT_EQ(font.height, 8);
}

TEST_F(FontTest, KindChoosesTheLayout) {
  struct Case {
    std::uint8_t kind;
    bool plain_layout;  // otherwise nothing is drawn
  };
  const Case cases[] = {{0x90, true},  {0xA0, true},  {0xA1, true},  {0xA2, true}, {0x00, false},
                        {0x91, false}, {0x9F, false}, {0xA4, false}, {0xFF, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    gfx::ClearTarget(kBackground);
    gfx::SetFont({plain.data(), 8, 8, c.kind, 0});
    gfx::DrawChar(100, 50, kInk, 'A');
    const Frame expected =
        c.plain_layout ? PlainExpected(100, 50, 8, 8) : Frame(64000, kBackground);
    EXPECT_EQ(FirstDifference(expected.data(), gfx::DrawTarget()), "");
  }
}

TEST_F(FontTest, PlainGlyphCellAndClipping) {
  struct Case {
    const char* name;
    int x, y, width, height;
  };
  const Case cases[] = {
      {"in the open", 100, 50, 8, 8},
      {"row y never drawn, top row on y + 1", 0, 0, 8, 8},
      {"at y = -2 the first row is lost", 40, -2, 8, 8},
      {"at x = 315 five columns, nothing on the next row", 315, 20, 8, 8},
      {"at the bottom right", 312, 191, 8, 8},
      {"narrower glyphs draw their width", 60, 60, 5, 8},
      {"shorter glyphs draw their height", 60, 60, 8, 3},
      {"height 0 draws nothing", 60, 60, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gfx::ClearTarget(kBackground);
    gfx::SetFont({plain.data(), static_cast<std::uint8_t>(c.width),
                  static_cast<std::uint8_t>(c.height), 0x90, 0});
    // With a height other than 8 glyph 'A' starts elsewhere in the table: use a table of kRows.
    std::vector<std::uint8_t> table(256 * 8);
    for (int i = 0; i < 256 * c.height; ++i) table[i] = kRows[i % c.height];
    if (c.height != 8)
      gfx::SetFont({table.data(), static_cast<std::uint8_t>(c.width),
                    static_cast<std::uint8_t>(c.height), 0x90, 0});
    gfx::DrawChar(static_cast<std::int16_t>(c.x), static_cast<std::int16_t>(c.y), kInk, 'A');
    const Frame expected = PlainExpected(c.x, c.y, c.width, c.height);
    EXPECT_EQ(FirstDifference(expected.data(), gfx::DrawTarget()), "");
  }
}

TEST_F(FontTest, RomFontDrawsInsideItsCellOnly) {
  gfx::UseRomFont();
  const std::uint8_t* rom = gfx::Font().data;
  for (int ch : {0x43, 0xFE, 0xDB, 0x21}) {
    SCOPED_TRACE(ch);
    gfx::ClearTarget(kBackground);
    gfx::DrawChar(94, 9, kInk, static_cast<std::uint8_t>(ch));
    Frame expected(64000, kBackground);
    for (int i = 0; i < 8; ++i) {
      for (int j = 0; j < 8; ++j) {
        if (rom[8 * ch + i] & (0x80 >> j)) expected[94 + j + 320 * (10 + i)] = kInk;
      }
    }
    EXPECT_EQ(FirstDifference(expected.data(), gfx::DrawTarget()), "");
  }
}

TEST_F(FontTest, ReversedLayout) {
  // FontWidth 0: a stride of height + 1; glyphs numbered from FontFirstChar 20h.
  std::vector<std::uint8_t> table(16 * 9, 0);
  const std::uint8_t rows[8] = {0x01, 0x80, 0x03, 0, 0, 0, 0, 0xFF};
  std::copy(std::begin(rows), std::end(rows), table.begin() + 18);  // character 22h
  gfx::SetFont({table.data(), 0, 8, 0xA3, 0x20});
  gfx::DrawChar(10, 20, kInk, 0x22);
  Frame expected(64000, kBackground);
  expected[10 + 320 * 20] = kInk;  // 01h lights the leftmost column, on row y
  expected[17 + 320 * 21] = kInk;  // 80h the rightmost
  expected[10 + 320 * 22] = expected[11 + 320 * 22] = kInk;
  for (int j = 0; j < 8; ++j) expected[10 + j + 320 * 27] = kInk;
  EXPECT_EQ(FirstDifference(expected.data(), gfx::DrawTarget()), "");

  // A width other than 0 makes the stride the height; the glyph is 8 columns all the same.
  gfx::ClearTarget(kBackground);
  std::vector<std::uint8_t> tight(16 * 8, 0);
  tight[2 * 8] = 0x01;
  gfx::SetFont({tight.data(), 3, 8, 0xA3, 0x20});
  gfx::DrawChar(10, 20, kInk, 0x22);
  Frame single(64000, kBackground);
  single[10 + 320 * 20] = kInk;
  EXPECT_EQ(FirstDifference(single.data(), gfx::DrawTarget()), "");
}

// Values the layouts leave undefined: a plain FontWidth above 8 draws the eight columns a row
// byte holds, and a character below FontFirstChar has no glyph in a reversed table, so nothing
// is drawn (the glyph would lie before the table).
TEST_F(FontTest, WidthAboveEightAndCodesBelowTheFirstAreHarmless) {
  for (int width : {9, 16, 33, 255}) {
    SCOPED_TRACE("width " + std::to_string(width));
    gfx::ClearTarget(kBackground);
    gfx::SetFont({plain.data(), static_cast<std::uint8_t>(width), 8, 0x90, 0});
    gfx::DrawChar(100, 50, kInk, 'A');
    const Frame expected = PlainExpected(100, 50, 8, 8);
    EXPECT_EQ(FirstDifference(expected.data(), gfx::DrawTarget()), "");
  }

  // An exact-size table on the heap, so that a read before it shows under AddressSanitizer.
  auto table = std::make_unique<std::uint8_t[]>(16 * 8);
  std::fill(table.get(), table.get() + 16 * 8, 0xFF);
  for (int first : {0x20, 0x01, 0xFF}) {
    for (int ch : {0x00, first - 1, first - 0x10}) {
      if (ch < 0) continue;
      SCOPED_TRACE("first " + std::to_string(first) + ", character " + std::to_string(ch));
      gfx::ClearTarget(kBackground);
      gfx::SetFont({table.get(), 3, 8, 0xA3, static_cast<std::uint8_t>(first)});
      gfx::DrawChar(10, 20, kInk, static_cast<std::uint8_t>(ch));
      EXPECT_EQ(FirstDifference(Frame(64000, kBackground).data(), gfx::DrawTarget()), "");
    }
  }
  // The first character itself is the table's first glyph.
  gfx::SetFont({table.get(), 3, 8, 0xA3, 0x20});
  gfx::DrawChar(10, 20, kInk, 0x20);
  EXPECT_EQ(gfx::DrawTarget()[10 + 320 * 20], kInk);
}

TEST(ReverseBits, TableAndExamples) {
  const std::pair<int, int> examples[] = {{0x01, 0x80}, {0xF0, 0x0F}, {0x96, 0x69},
                                          {0x00, 0x00}, {0xFF, 0xFF}, {0x80, 0x01}};
  for (auto [in, out] : examples) EXPECT_EQ(gfx::ReverseBits(in), out) << in;
  for (int b = 0; b < 256; ++b) {
    const auto r = gfx::ReverseBits(static_cast<std::uint8_t>(b));
    EXPECT_EQ(gfx::BitReverseTable[b], r);
    for (int i = 0; i < 8; ++i) ASSERT_EQ((r >> i) & 1, (b >> (7 - i)) & 1) << b;
  }
}

}  // namespace
