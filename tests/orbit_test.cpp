// The ball's orbit tables: sample entries, the extremes and where the ball leaves the top edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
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

// The path is closed: entry 256 repeats entry 0, and an 8-bit index that wraps from 255 to 0
// moves the ball no further than any other step does.
TEST_F(OrbitTest, ClosedPathWithoutAJumpAtTheWrap) {
  EXPECT_EQ(intro::OrbitX[256], intro::OrbitX[0]);
  EXPECT_EQ(intro::OrbitY[256], intro::OrbitY[0]);
  int widest_step = 0;
  for (int i = 0; i < 255; ++i) {
    widest_step = std::max(widest_step, std::abs(intro::OrbitX[i + 1] - intro::OrbitX[i]));
  }
  EXPECT_LE(std::abs(intro::OrbitX[0] - intro::OrbitX[255]), widest_step);
  EXPECT_LE(std::abs(intro::OrbitY[0] - intro::OrbitY[255]), 1);
}

// No product lies near a half, so single precision gives the very same tables.
TEST_F(OrbitTest, SinglePrecisionGivesTheSameTables) {
  constexpr float kPi = 3.14159265f;
  for (int i = 0; i < intro::kOrbitEntries; ++i) {
    const float a = ((static_cast<float>(i) * 2.5f) * kPi) / 64.0f;
    const float b = ((static_cast<float>(i) * 1.5f) * kPi) / 64.0f;
    EXPECT_EQ(intro::OrbitX[i], std::lround(std::sin(a) * 140.0f) + 145) << "i = " << i;
    EXPECT_EQ(intro::OrbitY[i], std::lround(std::cos(b) * 57.0f) + 55) << "i = " << i;
  }
}

}  // namespace
