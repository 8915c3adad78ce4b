// The picture's rectangle and the sharp scaling maps for a table of window sizes.
#include "host/geometry.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/look.h"

namespace host {
namespace {

int CountBlends(const std::vector<AxisSample>& samples) {
  int n = 0;
  for (const AxisSample& s : samples) n += s.weight != 0 ? 1 : 0;
  return n;
}

// How much of each source pixel an axis shows, in window pixels: solid samples count 1, blends
// their share. Every source pixel should get the same amount (nothing looks thicker).
std::vector<double> Coverage(const std::vector<AxisSample>& samples, int sources) {
  std::vector<double> c(static_cast<std::size_t>(sources), 0.0);
  for (const AxisSample& s : samples) {
    c[s.first] += 1.0 - s.weight / 256.0;
    if (s.weight != 0) c[s.first + 1u] += s.weight / 256.0;
  }
  return c;
}

TEST(Geometry, PictureAndBlendsForWindowSizes) {
  struct Case {
    Size window;
    Aspect aspect;
    Rect picture;
    int blended_columns;
    int blended_rows;
  };
  const Case cases[] = {
      // 3x across, 3.6x down: a row edge falls inside a window row unless the row is a
      // multiple of 5 (3.6 * 5 = 18).
      {{960, 720}, Aspect::k4x3, {0, 0, 960, 720}, 0, 160},
      {{640, 480}, Aspect::k4x3, {0, 0, 640, 480}, 0, 160},
      {{320, 240}, Aspect::k4x3, {0, 0, 320, 240}, 0, 160},
      {{1600, 1200}, Aspect::k4x3, {0, 0, 1600, 1200}, 0, 0},
      // Wider than 4:3: bars left and right; 4.5x across blends every odd edge.
      {{1920, 1080}, Aspect::k4x3, {240, 0, 1440, 1080}, 160, 160},
      {{1000, 720}, Aspect::k4x3, {20, 0, 960, 720}, 0, 160},
      // Taller than 4:3: bars above and below.
      {{960, 800}, Aspect::k4x3, {0, 40, 960, 720}, 0, 160},
      {{960, 600}, Aspect::kSquare, {0, 0, 960, 600}, 0, 0},
      {{960, 720}, Aspect::kSquare, {0, 60, 960, 600}, 0, 0},
      {{1920, 1080}, Aspect::kSquare, {96, 0, 1728, 1080}, 256, 160},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.window.width << "x" << c.window.height
                                    << (c.aspect == Aspect::kSquare ? " square" : " 4:3"));
    const Geometry g = ComputeGeometry(c.window, c.aspect);
    EXPECT_EQ(g.picture, c.picture) << "picture at " << g.picture.x << "," << g.picture.y << " "
                                    << g.picture.width << "x" << g.picture.height;
    ASSERT_EQ(g.columns.size(), static_cast<std::size_t>(c.picture.width));
    ASSERT_EQ(g.rows.size(), static_cast<std::size_t>(c.picture.height));
    EXPECT_EQ(CountBlends(g.columns), c.blended_columns);
    EXPECT_EQ(CountBlends(g.rows), c.blended_rows);
    EXPECT_EQ(g.columns.front().first, 0);
    EXPECT_EQ(g.columns.back().first + (g.columns.back().weight ? 1 : 0), kScreenWidth - 1);
    EXPECT_EQ(g.rows.back().first + (g.rows.back().weight ? 1 : 0), kScreenHeight - 1);

    const struct {
      const char* name;
      const std::vector<AxisSample>& samples;
      int sources;
    } axes[] = {{"column", g.columns, kScreenWidth}, {"row", g.rows, kScreenHeight}};
    for (const auto& axis : axes) {
      const double factor = static_cast<double>(axis.samples.size()) / axis.sources;
      const std::vector<double> coverage = Coverage(axis.samples, axis.sources);
      for (int i = 0; i < axis.sources; ++i) {
        ASSERT_NEAR(coverage[static_cast<std::size_t>(i)], factor, 0.01)
            << "source " << axis.name << " " << i << " shown thicker or thinner";
      }
      for (std::size_t j = 1; j < axis.samples.size(); ++j) {
        ASSERT_GE(axis.samples[j].first, axis.samples[j - 1].first) << axis.name << " " << j;
      }
    }
  }
}

TEST(Geometry, BlendWeightsFollowTheEdge) {
  // 200 rows into 720: source row 0 covers window rows 0..3.6, so window row 3 is 60 % row 0
  // and 40 % row 1; window row 7 (7..8, edge at 7.2) is 20 % row 1 and 80 % row 2.
  const std::vector<AxisSample> rows = AxisSamples(200, 720);
  EXPECT_EQ(rows[2].first, 0);
  EXPECT_EQ(rows[2].weight, 0);
  EXPECT_EQ(rows[3].first, 0);
  EXPECT_EQ(rows[3].weight, 102);  // 0.4 * 256, rounded
  EXPECT_EQ(rows[7].first, 1);
  EXPECT_EQ(rows[7].weight, 205);  // 0.8 * 256, rounded
  EXPECT_EQ(rows[18].first, 5);    // 3.6 * 5 = 18: a clean edge
  EXPECT_EQ(rows[18].weight, 0);
}

TEST(Geometry, DefaultWindowSize) {
  struct Case {
    Size desktop;
    Aspect aspect;
    int scale;
    Size expected;
  };
  const Case cases[] = {
      {{1920, 1080}, Aspect::k4x3, 0, {960, 720}},
      {{1280, 1024}, Aspect::k4x3, 0, {960, 720}},
      {{1024, 700}, Aspect::k4x3, 0, {932, 699}},
      {{800, 600}, Aspect::k4x3, 0, {800, 600}},
      {{640, 480}, Aspect::k4x3, 0, {640, 480}},
      {{200, 100}, Aspect::k4x3, 0, {320, 240}},  // never smaller than 1x
      {{0, 0}, Aspect::k4x3, 0, {960, 720}},      // desktop unknown
      {{1920, 1080}, Aspect::kSquare, 0, {960, 600}},
      {{1920, 1080}, Aspect::k4x3, 2, {640, 480}},
      {{800, 600}, Aspect::k4x3, 4, {1280, 960}},  // a chosen scale is taken as it is
      {{1920, 1080}, Aspect::kSquare, 3, {960, 600}},
  };
  for (const Case& c : cases) {
    const Size got = DefaultWindowSize(c.desktop, c.aspect, c.scale);
    EXPECT_EQ(got, c.expected) << "desktop " << c.desktop.width << "x" << c.desktop.height
                               << " scale " << c.scale << ": got " << got.width << "x"
                               << got.height;
  }
}

}  // namespace
}  // namespace host

namespace host {
namespace {

// The CRT look's scanlines by the picture's height: two a source row from 2.5 window rows a
// scanline, one a row from 3 window rows a row, none (sharp) below.
TEST(CrtScanlinesTest, ByThePicturesHeight) {
  const std::pair<int, int> cases[] = {{0, 0},      {200, 0},    {480, 0},    {599, 0},
                                       {600, 200},  {720, 200},  {960, 200},  {999, 200},
                                       {1000, 400}, {1080, 400}, {1200, 400}, {4320, 400}};
  for (const auto& [height, lines] : cases) EXPECT_EQ(CrtScanlines(height), lines) << height;
}

}  // namespace
}  // namespace host
