// The picture's cells: 4:3 in the terminal's cell shape, as large as fits, centred.
#include "host/term/layout.h"

#include <gtest/gtest.h>

namespace host::term {
namespace {

struct LayoutCase {
  int columns, rows;
  CellPixels cell;
  CellRect expected;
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
      // A DOS text screen's cells: 80 x 25 is the whole 4:3 screen, each cell 4 x 8 of the
      // frame's pixels; one row fewer keeps the shape.
      {80, 25, kDosTextCell, {0, 0, 80, 25}},
      {80, 24, kDosTextCell, {1, 0, 77, 24}},
      {80, 50, kDosTextCell, {0, 12, 80, 25}},
      // Square cells.
      {100, 100, {10, 10}, {0, 12, 100, 75}},
      // The smallest terminal still has a picture.
      {1, 1, {}, {0, 0, 1, 1}},
      {0, 25, {}, {}},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(LayoutPicture(c.columns, c.rows, c.cell), c.expected)
        << c.columns << "x" << c.rows << " cells of " << c.cell.width << "x" << c.cell.height
        << ": got " << LayoutPicture(c.columns, c.rows, c.cell).x << ","
        << LayoutPicture(c.columns, c.rows, c.cell).y << " "
        << LayoutPicture(c.columns, c.rows, c.cell).columns << "x"
        << LayoutPicture(c.columns, c.rows, c.cell).rows;
  }
}

}  // namespace
}  // namespace host::term
