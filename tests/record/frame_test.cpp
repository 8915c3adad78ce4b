// The frame conversion: the columns and rows of each scale and aspect, the renderer against the
// rules and against the window, numbered file names.
#include <gtest/gtest.h>

#include <random>

#include "host/geometry.h"
#include "host/scaler.h"
#include "tests/record/record_support.h"
#include "tools/common/png_writer.h"
#include "tools/record/frame.h"

namespace {

using record::Aspect;

// Which source column and row each frame column and row shows. Columns are solid copies,
// `scale` of each. In 4:3 the rows are those of the whole-factor upscale (each source row
// repeated `scale` times) resampled evenly to 6/5 of its height: an output row covers 5/6 of a
// tall row, so it lies inside one (a copy) or across the edge of two, blended by how much of the
// second it covers, in 256ths.
TEST(FrameScaler, ColumnsAndRowsOfEachScaleAndAspect) {
  struct Case {
    int scale;
    Aspect aspect;
    int width, height;
  };
  const std::vector<Case> cases = {
      {1, Aspect::kSquare, 320, 200}, {3, Aspect::kSquare, 960, 600}, {1, Aspect::k4x3, 320, 240},
      {2, Aspect::k4x3, 640, 480},    {3, Aspect::k4x3, 960, 720},    {4, Aspect::k4x3, 1280, 960},
      {5, Aspect::k4x3, 1600, 1200},  {6, Aspect::k4x3, 1920, 1440},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) +
                 (c.aspect == Aspect::kSquare ? " square" : " 4:3"));
    record::FrameScaler scaler(c.scale, c.aspect);
    ASSERT_EQ(scaler.width(), c.width);
    ASSERT_EQ(scaler.height(), c.height);
    const host::Geometry& g = scaler.geometry();
    ASSERT_EQ(g.picture, (host::Rect{0, 0, c.width, c.height}));
    ASSERT_EQ(g.columns.size(), static_cast<std::size_t>(c.width));
    for (int x = 0; x < c.width; ++x) {
      const host::AxisSample s = g.columns[static_cast<std::size_t>(x)];
      ASSERT_EQ(s.first, x / c.scale) << "column " << x;
      ASSERT_EQ(s.weight, 0) << "column " << x;
    }
    ASSERT_EQ(g.rows.size(), static_cast<std::size_t>(c.height));
    for (int j = 0; j < c.height; ++j) {
      int first = j / c.scale;
      int fifths = 0;  // of the output row, in the next source row
      if (c.aspect == Aspect::k4x3) {
        // In sixths of a tall row: output row j covers [5j, 5j + 5), tall row u [6u, 6u + 6).
        const int start = 5 * j;
        const int tall = start / 6;
        const int edge = 6 * (tall + 1);
        first = tall / c.scale;
        if (start + 5 > edge && (tall + 1) / c.scale != first) fifths = start + 5 - edge;
      }
      const host::AxisSample s = g.rows[static_cast<std::size_t>(j)];
      ASSERT_EQ(s.first, first) << "row " << j;
      ASSERT_EQ(s.weight, (fifths * host::kBlendOne + 2) / 5) << "row " << j;
    }
  }
}

// A frame with every colour and a busy picture, then changes to its pixels and to the DAC, and
// the first frame again: each render gives what the rules give, whatever came before.
TEST(FrameScaler, RendersWhatTheRulesSayFrameAfterFrame) {
  std::mt19937 random(7);
  record_test::ShownFrame first;
  first.pixels.resize(64000);
  for (auto& p : first.pixels) p = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 3);
  for (auto& entry : first.dac) {
    for (auto& c : entry) c = static_cast<std::uint8_t>(random() % 64);
  }
  record_test::ShownFrame moved = first;
  for (int i = 0; i < 40; ++i) moved.pixels[random() % 64000] = static_cast<std::uint8_t>(random());
  record_test::ShownFrame recoloured = moved;
  recoloured.dac[3] = {63, 0, 21};
  const std::vector<const record_test::ShownFrame*> sequence = {&first, &moved, &recoloured,
                                                                &first};
  struct Case {
    int scale;
    Aspect aspect;
  };
  for (const Case& c : std::vector<Case>{{1, Aspect::kSquare},
                                         {3, Aspect::kSquare},
                                         {1, Aspect::k4x3},
                                         {2, Aspect::k4x3},
                                         {3, Aspect::k4x3}}) {
    record::FrameScaler scaler(c.scale, c.aspect);
    for (std::size_t f = 0; f < sequence.size(); ++f) {
      SCOPED_TRACE("scale " + std::to_string(c.scale) +
                   (c.aspect == Aspect::kSquare ? " square" : " 4:3") + ", frame " +
                   std::to_string(f));
      record_test::Picture actual{scaler.width(), scaler.height(),
                                  std::vector<std::uint8_t>(scaler.frame_bytes())};
      scaler.Render(sequence[f]->pixels.data(), sequence[f]->dac, actual.rgb.data());
      EXPECT_TRUE(
          record_test::SamePicture(record_test::Expected(*sequence[f], c.scale, c.aspect), actual));
    }
  }
}

// The recorder's frame is the window's picture: a window of exactly 320·scale x 240·scale
// (the picture filling it, in a window's own channel order) shows the same pixels.
TEST(FrameScaler, FourThreeFrameIsWhatTheWindowShows) {
  const auto shown = record_test::CaptureIntro(90);
  ASSERT_EQ(shown.size(), 90u);
  const host::PixelLayout window_layout{
      .red_shift = 0, .green_shift = 8, .blue_shift = 16, .always = 0xFF000000u};
  for (int scale = 1; scale <= 3; ++scale) {
    const host::Size size{320 * scale, 240 * scale};
    std::vector<std::uint32_t> window(static_cast<std::size_t>(size.width) * size.height);
    host::Scaler window_scaler;
    const host::Geometry geometry = host::ComputeGeometry(size, Aspect::k4x3);
    ASSERT_EQ(geometry.picture, (host::Rect{0, 0, size.width, size.height}));
    window_scaler.SetTarget(window.data(), size.width * 4, geometry, window_layout);
    record::FrameScaler scaler(scale, Aspect::k4x3);
    for (const std::size_t f : {std::size_t{0}, std::size_t{45}, std::size_t{89}}) {
      SCOPED_TRACE("scale " + std::to_string(scale) + ", VGA frame " + std::to_string(f + 1));
      window_scaler.Update(shown[f].pixels.data(), shown[f].dac);
      record_test::Picture windowed{size.width, size.height, {}};
      for (const std::uint32_t pixel : window) {
        windowed.rgb.push_back(static_cast<std::uint8_t>(pixel >> window_layout.red_shift));
        windowed.rgb.push_back(static_cast<std::uint8_t>(pixel >> window_layout.green_shift));
        windowed.rgb.push_back(static_cast<std::uint8_t>(pixel >> window_layout.blue_shift));
      }
      record_test::Picture recorded{scaler.width(), scaler.height(),
                                    std::vector<std::uint8_t>(scaler.frame_bytes())};
      scaler.Render(shown[f].pixels.data(), shown[f].dac, recorded.rgb.data());
      EXPECT_TRUE(record_test::SamePicture(windowed, recorded));
    }
  }
}

TEST(FrameFileName, NumbersTheFramesAsThePatternSays) {
  struct Case {
    std::string pattern;
    bool valid;
    std::string frame_12;
  };
  const std::vector<Case> cases = {
      {"f%05d.png", true, "f00012.png"},
      {"f%d.png", true, "f12.png"},
      {"a%%b%03d.png", true, "a%b012.png"},
      {"f.png", false, ""},
      {"f%s.png", false, ""},
      {"f%d%d.png", false, ""},
      {"f%5d.png", false, ""},
      {"f%", false, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tools::IsFramePattern(c.pattern), c.valid) << c.pattern;
    if (c.valid) {
      EXPECT_EQ(tools::FrameFileName(c.pattern, 12), c.frame_12);
    }
  }
}

}  // namespace
