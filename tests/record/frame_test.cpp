// The frame conversion: DAC colours, the 4:3 row stretch, the renderer, numbered file names.
#include <gtest/gtest.h>

#include <random>

#include "tests/record/record_support.h"
#include "tools/record/frame.h"
#include "tools/record/png_writer.h"

namespace {

using record::Aspect;

TEST(DacComponent, MapsSixBitsOntoTheWholeByte) {
  struct Case {
    std::uint8_t six, eight;
  };
  for (const Case& c :
       std::vector<Case>{{0, 0}, {1, 4}, {31, 125}, {32, 130}, {62, 251}, {63, 255}}) {
    EXPECT_EQ(record::DacComponent(c.six), c.eight) << "v=" << int{c.six};
  }
  for (int v = 1; v < 64; ++v) {
    EXPECT_GT(record::DacComponent(static_cast<std::uint8_t>(v)),
              record::DacComponent(static_cast<std::uint8_t>(v - 1)));
  }
}

// Each output row is a copy or a blend of two neighbouring source rows, in order, and every
// source row gets the same share of the output: none looks thicker than another.
TEST(StretchRows, EveryRowACopyOrANeighbourBlendAndEverySourceRowTheSameHeight) {
  for (int scale = 1; scale <= 6; ++scale) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    const auto rows = record::StretchRows(scale);
    ASSERT_EQ(rows.size(), static_cast<std::size_t>(240 * scale));
    std::vector<int> share(200, 0);  // in fifths of an output row
    int previous = 0;
    for (std::size_t j = 0; j < rows.size(); ++j) {
      const record::RowSource& row = rows[j];
      ASSERT_GE(row.first, previous) << "row " << j;
      ASSERT_LT(row.second, 200) << "row " << j;
      if (row.second_weight == 0) {
        ASSERT_EQ(row.second, row.first) << "row " << j;
      } else {
        ASSERT_EQ(row.second, row.first + 1) << "row " << j;
        ASSERT_LT(row.second_weight, record::kBlendTotal) << "row " << j;
      }
      share[static_cast<std::size_t>(row.first)] += record::kBlendTotal - row.second_weight;
      share[static_cast<std::size_t>(row.second)] += row.second_weight;
      previous = row.first;
    }
    for (int y = 0; y < 200; ++y)
      EXPECT_EQ(share[static_cast<std::size_t>(y)], 6 * scale) << "row " << y;
    EXPECT_EQ(rows.front().second_weight, 0);
    EXPECT_EQ(rows.back().first, 199);
    EXPECT_EQ(rows.back().second_weight, 0);
  }
}

TEST(StretchRows, ScaleFiveIsSixCopiesOfEachRow) {
  const auto rows = record::StretchRows(5);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    EXPECT_EQ(rows[j].first, static_cast<int>(j / 6));
    EXPECT_EQ(rows[j].second_weight, 0);
  }
}

// The renderer takes short cuts (rows made once, equal neighbours not blended); it must give
// what the rules give for any frame and palette.
TEST(FrameScaler, RendersWhatTheRulesSay) {
  std::mt19937 random(7);
  record_test::ShownFrame frame;
  frame.pixels.resize(64000);
  for (auto& p : frame.pixels) p = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 3);
  for (auto& entry : frame.dac) {
    for (auto& c : entry) c = static_cast<std::uint8_t>(random() % 64);
  }
  const record::Palette palette = record::PaletteFromDac(frame.dac);
  struct Case {
    int scale;
    Aspect aspect;
  };
  for (const Case& c : std::vector<Case>{{1, Aspect::kSquare},
                                         {3, Aspect::kSquare},
                                         {1, Aspect::kFourThree},
                                         {2, Aspect::kFourThree},
                                         {3, Aspect::kFourThree}}) {
    SCOPED_TRACE("scale " + std::to_string(c.scale) +
                 (c.aspect == Aspect::kSquare ? " square" : " 4:3"));
    record::FrameScaler scaler(c.scale, c.aspect);
    record_test::Picture actual{scaler.width(), scaler.height(),
                                std::vector<std::uint8_t>(scaler.frame_bytes())};
    scaler.Render(frame.pixels.data(), palette, actual.rgb.data());
    EXPECT_TRUE(record_test::SamePicture(record_test::Expected(frame, c.scale, c.aspect), actual));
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
    EXPECT_EQ(record::IsFramePattern(c.pattern), c.valid) << c.pattern;
    if (c.valid) {
      EXPECT_EQ(record::FrameFileName(c.pattern, 12), c.frame_12);
    }
  }
}

}  // namespace
