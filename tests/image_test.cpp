// Image blocks, transparent sprites and palette entries on the drawing target.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "gfx/image.h"
#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"
#include "tests/scene_fixture.h"

namespace {

using Frame = std::vector<std::uint8_t>;
using testing_support::FirstDifference;

class ImageTest : public testing_support::MachineTest {
 protected:
  void SetUp() override { Start(9); }
  // Every block move runs in words on a 286 and in doublewords otherwise: same bytes.
  void Start(int cpu_class) {
    platform::MachineConfig config;
    config.cpu_class = cpu_class;
    Boot(config);
    gfx::VgaInit();
    gfx::SetTarget(gfx::kTargetVirtual);
    for (int i = 0; i < 64000; ++i) Target()[i] = Pattern(i);
  }
  static std::uint8_t Pattern(int i) {
    return static_cast<std::uint8_t>(1 + (i * 7 + i / 320) % 250);
  }
  static std::uint8_t* Target() { return gfx::DrawTarget(); }
  static Frame Snapshot() { return Frame(Target(), Target() + 64000); }
};

TEST_F(ImageTest, SinglePixelBlockIsFiveBytes) {
  Frame block(16, 0xEE);
  gfx::GetImage(10, 20, 10, 20, block.data());
  EXPECT_EQ(block, (Frame{1, 0, 1, 0, Pattern(10 + 320 * 20), 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                          0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
}

// A rectangle taken and put elsewhere: the header, exactly its pixels, and nothing beside it.
TEST_F(ImageTest, WidthsCopyExactlyTheirBytesOnBothMoveWidths) {
  for (int cpu : {6, 9}) {
    for (int width : {1, 2, 3, 15, 16, 17}) {
      SCOPED_TRACE("class " + std::to_string(cpu) + ", width " + std::to_string(width));
      Start(cpu);
      constexpr int kHeight = 3;
      Frame block(4 + width * kHeight + 4, 0xEE);
      gfx::GetImage(10, 20, static_cast<std::int16_t>(10 + width - 1), 20 + kHeight - 1,
                    block.data());
      EXPECT_EQ(block[0] | (block[1] << 8), width);
      EXPECT_EQ(block[2] | (block[3] << 8), kHeight);
      for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < width; ++c) {
          ASSERT_EQ(block[4 + r * width + c], Pattern(10 + c + 320 * (20 + r))) << r << "," << c;
        }
      }
      for (std::size_t i = 4 + width * kHeight; i < block.size(); ++i) ASSERT_EQ(block[i], 0xEE);

      gfx::ClearTarget(0);
      gfx::PutImage(50, 60, block.data());
      Frame expected(64000, 0);
      for (int r = 0; r < kHeight; ++r) {
        for (int c = 0; c < width; ++c)
          expected[50 + c + 320 * (60 + r)] = block[4 + r * width + c];
      }
      EXPECT_EQ(FirstDifference(expected.data(), Target()), "");
    }
  }
}

// Among them the ball at the top of its path, whose rows above row 0 are neither read nor
// written, and a rectangle past the bottom right corner.
TEST_F(ImageTest, TakingAndPuttingBackAtTheSameCornerChangesNothing) {
  const std::pair<std::int16_t, std::int16_t> corners[] = {{100, 50}, {40, -2}, {310, 195}};
  for (const auto& [x, y] : corners) {
    const Frame before = Snapshot();
    Frame block(4 + 16 * 13);
    gfx::GetImage(x, y, static_cast<std::int16_t>(x + 15), static_cast<std::int16_t>(y + 12),
                  block.data());
    gfx::PutImage(x, y, block.data());
    EXPECT_EQ(FirstDifference(before.data(), Target()), "") << "at (" << x << ", " << y << ")";
  }
}

TEST_F(ImageTest, SpriteDrawsItsNonZeroBytesOnly) {
  const std::uint8_t sprite[] = {0, 9, 0, 8,  //
                                 7, 0, 0, 6,  //
                                 0, 0, 5, 0};
  const Frame before = Snapshot();
  gfx::PutSprite(sprite, 20, 30, 4, 3);
  Frame expected = before;
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 4; ++c) {
      if (sprite[4 * r + c] != 0) expected[20 + c + 320 * (30 + r)] = sprite[4 * r + c];
    }
  }
  EXPECT_EQ(FirstDifference(expected.data(), Target()), "");
}

// Blocks and sprites that reach past an edge: what lies off the surface is skipped, on the
// display (the palette and the machine's state lie behind its frame) and off screen alike.
// (Sprites have byte sizes: the wider cases are blocks alone.)
TEST_F(ImageTest, PixelsOffTheSurfaceAreSkipped) {
  struct Case {
    const char* name;
    int x, y, width, height;
  };
  const Case cases[] = {
      {"a 16x1 block at (310, 199), past the frame's last byte", 310, 199, 16, 1},
      {"an 8x1 block at (-8, 0), wholly before the frame's first byte", -8, 0, 8, 1},
      {"left of column 0", -3, 5, 8, 4},
      {"right of column 319", 315, 10, 8, 3},
      {"over both edges", -2, 20, 255, 2},
      {"wholly right of the surface", 320, 30, 5, 2},
      {"past the top right corner", 316, -2, 8, 5},
      {"the lowest x", -32768, 40, 200, 1},
      {"the highest x", 32767, 40, 200, 1},
      {"rows above row 0: the ball at the top of its path", 40, -2, 15, 12},
      {"rows below row 199", 300, 195, 16, 13},
      {"a whole-width block of 121 rows at row 110", 0, 110, 320, 121},
  };
  for (const std::uint8_t target : {gfx::kTargetDisplay, gfx::kTargetVirtual}) {
    for (const Case& c : cases) {
      for (const bool sprite : {false, true}) {
        if (sprite && (c.width > 255 || c.height > 255)) continue;
        SCOPED_TRACE(std::string(c.name) + (sprite ? ", sprite" : ", block") +
                     (target == gfx::kTargetVirtual ? ", off screen" : ", display"));
        gfx::SetTarget(target);
        for (int i = 0; i < 64000; ++i) Target()[i] = Pattern(i);
        const Frame before = Snapshot();
        const platform::DacTable dac = platform::Dac();
        const std::uint8_t* spare = gfx::VirtualScreen() + gfx::kFrameBytes;
        const Frame spare_before(spare, spare + 3);

        // Pixels 100.., every fifth one 0 (transparent in a sprite, drawn in a block).
        Frame pixels(c.width * c.height);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
          pixels[i] = i % 5 == 4 ? 0 : static_cast<std::uint8_t>(100 + i % 150);
        }
        const auto x = static_cast<std::int16_t>(c.x), y = static_cast<std::int16_t>(c.y);
        if (sprite) {
          gfx::PutSprite(pixels.data(), x, y, static_cast<std::uint8_t>(c.width),
                         static_cast<std::uint8_t>(c.height));
        } else {
          Frame block = {static_cast<std::uint8_t>(c.width),
                         static_cast<std::uint8_t>(c.width >> 8),
                         static_cast<std::uint8_t>(c.height), 0};
          block.insert(block.end(), pixels.begin(), pixels.end());
          gfx::PutImage(x, y, block.data());
        }

        Frame expected = before;
        for (int r = 0; r < c.height; ++r) {
          for (int k = 0; k < c.width; ++k) {
            const int px = c.x + k, py = c.y + r;
            const std::uint8_t p = pixels[r * c.width + k];
            if (px >= 0 && px < 320 && py >= 0 && py < 200 && (p != 0 || !sprite)) {
              expected[px + 320 * py] = p;
            }
          }
        }
        EXPECT_EQ(FirstDifference(expected.data(), Target()), "");
        EXPECT_TRUE(platform::Dac() == dac) << "the palette changed";
        EXPECT_EQ(Frame(spare, spare + 3), spare_before) << "the spare bytes behind the frame";
      }
    }
  }
  // The machine goes on as before: a whole frame still reaches the display.
  gfx::SetTarget(gfx::kTargetVirtual);
  gfx::Flip();
  EXPECT_EQ(FirstDifference(gfx::VirtualScreen(), platform::DisplayMemory()), "");
}

// Taking a rectangle that reaches past an edge reads only the surface: the block's bytes for
// columns off it keep what they held, as those for rows off it do.
TEST_F(ImageTest, GetImageReadsOnlyTheSurface) {
  struct Case {
    int x1, y1, x2, y2;
  };
  const Case cases[] = {{-8, 0, -1, 0},    {-3, 5, 4, 8},     {310, 199, 325, 199},
                        {316, -2, 323, 2}, {-2, 20, 321, 21}, {40, -2, 55, 10},
                        {0, 0, 319, 120}};  // the backdrop's rows taken whole
  for (const Case& c : cases) {
    // Streamed, not joined with std::string's operator+, which g++ 12 at -O3 wrongly flags
    // with -Wrestrict.
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")");
    const int width = c.x2 - c.x1 + 1, height = c.y2 - c.y1 + 1;
    Frame block(4 + width * height + 4, 0xEE);
    gfx::GetImage(static_cast<std::int16_t>(c.x1), static_cast<std::int16_t>(c.y1),
                  static_cast<std::int16_t>(c.x2), static_cast<std::int16_t>(c.y2), block.data());
    EXPECT_EQ(block[0] | (block[1] << 8), width);
    EXPECT_EQ(block[2] | (block[3] << 8), height);
    for (int r = 0; r < height; ++r) {
      for (int k = 0; k < width; ++k) {
        const int px = c.x1 + k, py = c.y1 + r;
        const bool on = px >= 0 && px < 320 && py >= 0 && py < 200;
        ASSERT_EQ(block[4 + r * width + k], on ? Pattern(px + 320 * py) : 0xEE)
            << "block pixel (" << k << ", " << r << ")";
      }
    }
    for (std::size_t i = 4 + width * height; i < block.size(); ++i) ASSERT_EQ(block[i], 0xEE);
  }
}

// A corner behind or above the first one is an empty block: a header of 0 by 0 and nothing
// else written, where the width used to wrap to 65,535 and run over the caller's buffer.
TEST_F(ImageTest, BackwardCornerIsAnEmptyBlock) {
  struct Case {
    std::int16_t x1, y1, x2, y2;
  };
  const Case cases[] = {{10, 20, 9, 20}, {10, 20, 10, 19}, {300, 150, 0, 0}, {32767, 0, -32768, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "(" << c.x1 << ", " << c.y1 << ")-(" << c.x2 << ", " << c.y2 << ")");
    Frame block(64, 0xEE);
    gfx::GetImage(c.x1, c.y1, c.x2, c.y2, block.data());
    Frame expected(64, 0xEE);
    expected[0] = expected[1] = expected[2] = expected[3] = 0;
    EXPECT_EQ(block, expected);
    const Frame before = Snapshot();
    gfx::PutImage(0, 0, block.data());
    EXPECT_EQ(FirstDifference(before.data(), Target()), "") << "putting it back draws nothing";
  }
}

TEST_F(ImageTest, SetColorIsFourPortWritesOfTheBytesAsGiven) {
  testing_support::ClearLog();
  gfx::SetColor(41, 50, 40, 0x7F);
  EXPECT_EQ(LogText(), (std::vector<std::string>{"out 3C8h,29h", "out 3C9h,32h", "out 3C9h,28h",
                                                 "out 3C9h,7Fh"}));
  EXPECT_EQ(platform::Dac()[41], (std::array<std::uint8_t, 3>{50, 40, 0x3F}))
      << "the DAC itself keeps six bits";
}

}  // namespace
