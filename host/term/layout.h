// Where the 4:3 picture sits in a terminal: a rectangle of whole cells, as large as fits,
// centred, its shape taken from the cell's pixel size (or cells twice as tall as wide).
#pragma once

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

// A cell of a DOS text screen, in the shape the monitor gave it: 80 x 25 of them filled the
// same 4:3 screen as mode 13h (320 x 200 pixels onto 80 x 25 cells, 4 x 8 pixels a cell), so
// a cell is 5 wide for 12 high. An ANSI-BBS terminal shows that screen.
inline constexpr CellPixels kDosTextCell{5, 12};

// The picture's cells in a terminal of `columns` x `rows`. Cells of unknown size count as
// twice as tall as wide. Never empty while the terminal has a cell.
CellRect LayoutPicture(int columns, int rows, CellPixels cell);

}  // namespace host::term
