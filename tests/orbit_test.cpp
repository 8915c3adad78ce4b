// The ball's orbit tables, by their rules: sample entries, the ranges and where the ball leaves
// the top edge, a closed path of small steps, five swings against three, the symmetries.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "intro/orbit.h"

namespace {

class OrbitTest : public ::testing::Test {
 protected:
  void SetUp() override { intro::BuildOrbit(); }

  // Every index whose entry equals value.
  static std::vector<int> IndexesOf(const std::array<std::int16_t, intro::kOrbitEntries>& table,
                                    int value) {
    std::vector<int> found;
    for (int i = 0; i < intro::kOrbitEntries; ++i) {
      if (table[i] == value) found.push_back(i);
    }
    return found;
  }
};

TEST_F(OrbitTest, SampleEntries) {
  struct Sample {
    int i, x, y;
  };
  const Sample samples[] = {
      {0, 145, 112},  {1, 162, 112},  {2, 179, 111}, {3, 195, 111},   {16, 274, 77},   {32, 46, 15},
      {42, 18, -2},   {48, 91, 2},    {64, 285, 55}, {80, 91, 108},   {85, 27, 112},   {96, 46, 95},
      {112, 274, 33}, {128, 145, -2}, {144, 16, 33}, {160, 244, 95},  {176, 199, 108}, {192, 5, 55},
      {208, 199, 2},  {224, 244, 15}, {240, 16, 77}, {256, 145, 112},
  };
  for (const Sample& s : samples) {
    EXPECT_EQ(intro::OrbitX[s.i], s.x) << "OrbitX[" << s.i << "]";
    EXPECT_EQ(intro::OrbitY[s.i], s.y) << "OrbitY[" << s.i << "]";
  }
}

TEST_F(OrbitTest, ExtremesAndTheStretchAboveTheScreen) {
  EXPECT_EQ(IndexesOf(intro::OrbitX, 5), (std::vector<int>{38, 39, 89, 90, 141, 192, 243}));
  EXPECT_EQ(IndexesOf(intro::OrbitX, 285), (std::vector<int>{13, 64, 115, 166, 167, 217, 218}));
  EXPECT_EQ(IndexesOf(intro::OrbitY, -2),
            (std::vector<int>{41, 42, 43, 44, 127, 128, 129, 212, 213, 214, 215}));
  EXPECT_EQ(IndexesOf(intro::OrbitY, 112),
            (std::vector<int>{0, 1, 84, 85, 86, 87, 169, 170, 171, 172, 255, 256}));
  std::vector<int> negative;
  for (int i = 0; i < intro::kOrbitEntries; ++i) {
    EXPECT_GE(intro::OrbitX[i], 5);
    EXPECT_LE(intro::OrbitX[i], 285);
    EXPECT_GE(intro::OrbitY[i], -2);
    EXPECT_LE(intro::OrbitY[i], 112);
    if (intro::OrbitY[i] < 0) negative.push_back(i);
  }
  EXPECT_EQ(negative, (std::vector<int>{40, 41, 42, 43, 44, 45, 125, 126, 127, 128, 129, 130, 131,
                                        211, 212, 213, 214, 215, 216}));
}

// The path is closed: entry 256 repeats entry 0, and the ball moves smoothly all the way
// round, over the wrap of an 8-bit index from 255 to 0 too: a step of x is at most 140 x 5pi/128
// (under 18), of y at most 57 x 3pi/128 (under 5).
TEST_F(OrbitTest, ClosedPathOfSmallSteps) {
  EXPECT_EQ(intro::OrbitX[256], intro::OrbitX[0]);
  EXPECT_EQ(intro::OrbitY[256], intro::OrbitY[0]);
  for (int i = 0; i < 256; ++i) {
    const int next = (i + 1) % 256;
    EXPECT_LE(std::abs(intro::OrbitX[next] - intro::OrbitX[i]), 18) << "step " << i;
    EXPECT_LE(std::abs(intro::OrbitY[next] - intro::OrbitY[i]), 5) << "step " << i;
  }
}

// Five swings across against three up and down in one round: as many highest and lowest
// turning points (a flat top of equal entries counts once).
TEST_F(OrbitTest, FiveSwingsAcrossThreeUpAndDown) {
  auto turns = [](const std::array<std::int16_t, intro::kOrbitEntries>& table) {
    int tops = 0;
    int bottoms = 0;
    int rising = 0;                      // the last non-zero direction: 1 up, -1 down
    for (int i = 0; i < 256 * 2; ++i) {  // twice round, so the first turn is seen whole
      const int d = table[(i + 1) % 256] - table[i % 256];
      if (d == 0) continue;
      const int direction = d > 0 ? 1 : -1;
      if (i >= 256) {
        if (rising == 1 && direction == -1) ++tops;
        if (rising == -1 && direction == 1) ++bottoms;
      }
      rising = direction;
    }
    return std::pair{tops, bottoms};
  };
  EXPECT_EQ(turns(intro::OrbitX), std::pair(5, 5));
  EXPECT_EQ(turns(intro::OrbitY), std::pair(3, 3));
}

// The figure's symmetries: x is a sine about 145 (its step 256 - i mirrors step i across the
// centre, as does 128 + k step 128 - k); y is a cosine about 55 (mirrored steps are equal).
TEST_F(OrbitTest, Symmetries) {
  for (int i = 0; i <= 256; ++i) {
    EXPECT_EQ(intro::OrbitX[i] + intro::OrbitX[256 - i], 2 * 145) << "i = " << i;
    EXPECT_EQ(intro::OrbitY[i], intro::OrbitY[256 - i]) << "i = " << i;
  }
  for (int k = 0; k <= 128; ++k) {
    EXPECT_EQ(intro::OrbitX[128 + k] + intro::OrbitX[128 - k], 2 * 145) << "k = " << k;
    EXPECT_EQ(intro::OrbitY[128 + k], intro::OrbitY[128 - k]) << "k = " << k;
  }
}

}  // namespace
