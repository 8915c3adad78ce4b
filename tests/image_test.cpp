// Image blocks, transparent sprites and palette entries on the drawing target.
#include <gtest/gtest.h>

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

TEST_F(ImageTest, TakingAndPuttingBackAtTheSameCornerChangesNothing) {
  const Frame before = Snapshot();
  Frame block(4 + 16 * 13);
  gfx::GetImage(100, 50, 115, 62, block.data());
  gfx::PutImage(100, 50, block.data());
  EXPECT_EQ(FirstDifference(before.data(), Target()), "");
}

// The backdrop move: rows 0..120 taken, put back at row 110; rows past 199 are not drawn.
TEST_F(ImageTest, BlockPutLowerLosesTheRowsBelowTheFrame) {
  const Frame before = Snapshot();
  Frame block(64000, 0xEE);
  gfx::GetImage(0, 0, 319, 120, block.data());
  EXPECT_EQ(block[0] | (block[1] << 8), 320);
  EXPECT_EQ(block[2] | (block[3] << 8), 121);
  EXPECT_EQ(block[4 + 320 * 121], 0xEE);
  gfx::PutImage(0, 110, block.data());
  Frame expected = before;
  std::copy(before.begin(), before.begin() + 90 * 320, expected.begin() + 110 * 320);
  EXPECT_EQ(FirstDifference(expected.data(), Target()), "");
}

// The ball at the top of its path: rows above row 0 are neither read nor written.
TEST_F(ImageTest, RowsAboveTheFrameAreSkipped) {
  constexpr int kX = 40;
  const Frame before = Snapshot();
  Frame block(4 + 16 * 13, 0xEE);
  gfx::GetImage(kX, -2, kX + 15, 10, block.data());
  EXPECT_EQ(block[2], 13);
  for (int r = 2; r < 13; ++r) {
    for (int c = 0; c < 16; ++c) {
      ASSERT_EQ(block[4 + 16 * r + c], before[kX + c + 320 * (r - 2)]);
    }
  }

  std::vector<std::uint8_t> sprite(15 * 12);
  for (std::size_t i = 0; i < sprite.size(); ++i) sprite[i] = i % 4 == 0 ? 0 : 200 + i % 50;
  gfx::PutSprite(sprite.data(), kX, -2, 15, 12);
  Frame expected = before;
  for (int k = 2; k < 12; ++k) {
    for (int c = 0; c < 15; ++c) {
      if (sprite[15 * k + c] != 0) expected[kX + c + 320 * (k - 2)] = sprite[15 * k + c];
    }
  }
  EXPECT_EQ(FirstDifference(expected.data(), Target()), "") << "sprite row k on frame row k - 2";

  gfx::PutImage(kX, -2, block.data());
  EXPECT_EQ(FirstDifference(before.data(), Target()), "") << "the saved rectangle restores it";
}

TEST_F(ImageTest, RowsBelowTheFrameAreSkipped) {
  const Frame before = Snapshot();
  Frame block(4 + 16 * 13);
  for (std::size_t i = 4; i < block.size(); ++i) block[i] = 255;
  block[0] = 16;
  block[2] = 13;
  gfx::PutImage(300, 195, block.data());
  Frame expected = before;
  for (int y = 195; y < 200; ++y) {
    for (int x = 300; x < 316; ++x) expected[x + 320 * y] = 255;
  }
  EXPECT_EQ(FirstDifference(expected.data(), Target()), "");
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

// Columns are not clipped: a sprite past the right edge runs on into the next row.
TEST_F(ImageTest, SpriteColumnsPastTheRightEdgeRunIntoTheNextRow) {
  const std::uint8_t sprite[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  gfx::PutSprite(sprite, 315, 10, 8, 1);
  const std::uint8_t* row = Target() + 320 * 10;
  EXPECT_EQ((Frame(row + 315, row + 323)), (Frame{1, 2, 3, 4, 5, 6, 7, 8}));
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
