// The picture's cells: 4:3 (or square pixels) in the terminal's cell shape, as large as fits,
// centred.
#include "host/term/layout.h"

#include <gtest/gtest.h>

namespace host::term {
namespace {

struct LayoutCase {
  int columns, rows;
  CellPixels cell;
  CellRect expected;
  Aspect aspect = Aspect::k4x3;
};

TEST(LayoutTest, FourThreeInTheCellsShape) {
  const LayoutCase cases[] = {
      // Unknown cells, 1:2: 25 rows are 50 units high, so 67 columns wide.
      {80, 25, {}, {6, 0, 67, 25}},
      {160, 50, {}, {13, 0, 133, 50}},
      // A wide terminal: height decides; a tall one: width decides.
      {200, 24, {}, {68, 0, 64, 24}},
      {40, 50, {}, {0, 17, 40, 15}},
      // Cells of known size: 8 x 20 pixels, 80 x 24 is 640 x 480, 4:3 already.
      {80, 24, {8, 20}, {0, 0, 80, 24}},
      // Square cells.
      {100, 100, {10, 10}, {0, 12, 100, 75}},
      // The smallest terminal still has a picture.
      {1, 1, {}, {0, 0, 1, 1}},
      {0, 25, {}, {}},
      // Square pixels, 16:10: 80 x 25 cells of 1:2 are 16:10 already; square cells take 62.5
      // rows of 100, rounded up as the window rounds.
      {80, 25, {}, {0, 0, 80, 25}, Aspect::kSquare},
      {100, 100, {10, 10}, {0, 18, 100, 63}, Aspect::kSquare},
  };
  for (const LayoutCase& c : cases) {
    const CellRect got = LayoutPicture(c.columns, c.rows, c.cell, c.aspect);
    EXPECT_EQ(got, c.expected) << c.columns << "x" << c.rows << " cells of " << c.cell.width << "x"
                               << c.cell.height
                               << (c.aspect == Aspect::kSquare ? ", square pixels" : "") << ": got "
                               << got.x << "," << got.y << " " << got.columns << "x" << got.rows;
  }
}

// However large the terminal, the picture is no larger than a 320 x 200 picture can use, and
// still centred in the whole terminal.
TEST(LayoutTest, NoLargerThanThePictureCanUse) {
  const struct {
    const char* what;
    int columns, rows;
    CellPixels cell;
    bool pixels;
    CellRect expected;
  } cases[] = {
      // An ordinary terminal is not limited.
      {"symbols, 80x25", 80, 25, {}, false, {6, 0, 67, 25}},
      {"kitty, 1080p", 192, 51, {10, 21}, true, {24, 0, 143, 51}},
      // Symbols: 320 columns at most, 4:3 in cells of 1:2 is then 120 rows.
      {"symbols, 1000x1000", 1000, 1000, {}, false, {340, 440, 320, 120}},
      {"symbols, square cells", 1000, 1000, {8, 8}, false, {366, 400, 267, 200}},
      // Pixels: 1920 x 1440 pixels at most.
      {"pixels, 1000x1000 of 10x20", 1000, 1000, {}, true, {404, 464, 192, 72}},
      {"pixels, huge cells", 1000, 1000, {256, 256}, true, {496, 497, 7, 5}},
      {"pixels, tiny cells", 1000, 1000, {1, 1}, true, {0, 125, 1000, 750}},
  };
  for (const auto& c : cases) {
    const CellRect r = LayoutPicture(c.columns, c.rows, c.cell, LargestPicture(c.pixels, c.cell));
    EXPECT_EQ(r, c.expected) << c.what << ": got " << r.x << "," << r.y << " " << r.columns << "x"
                             << r.rows;
    const CellPixels cell = c.cell.width > 0 ? c.cell : kStandInCell;
    if (c.pixels) {
      EXPECT_LE(r.columns * cell.width, kLargestImageWidth) << c.what;
      EXPECT_LE(r.rows * cell.height, kLargestImageHeight) << c.what;
    }
  }
}

}  // namespace
}  // namespace host::term
