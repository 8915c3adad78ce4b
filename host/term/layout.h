// Where the picture sits in a terminal: a rectangle of whole cells, as large as fits, centred,
// its shape (4:3, or square pixels) taken in the cell's pixel size (or cells twice as tall as
// wide).
#pragma once

#include "host/geometry.h"

namespace host::term {

struct CellRect {
  int x = 0;  // first column, 0-based
  int y = 0;  // first row, 0-based
  int columns = 0;
  int rows = 0;
  friend bool operator==(const CellRect&, const CellRect&) = default;
};

// A cell's size in pixels; 0 when the terminal does not say.
struct CellPixels {
  int width = 0;
  int height = 0;
};

// The picture's cells in a terminal of `columns` x `rows`. Cells of unknown size count as
// twice as tall as wide. Never empty while the terminal has a cell.
CellRect LayoutPicture(int columns, int rows, CellPixels cell, Aspect aspect = Aspect::k4x3);

}  // namespace host::term
