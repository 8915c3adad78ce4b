// Where the picture sits in a terminal: a rectangle of whole cells, as large as fits (up to
// what a 320 x 200 picture can use), centred, its shape (4:3, or square pixels) taken in the
// cell's pixel size (or cells twice as tall as wide).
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

// The cell pixel modes draw in when the terminal does not say its cell's size.
inline constexpr CellPixels kStandInCell{10, 20};

// The largest picture worth drawing, in cells: more cells show nothing more of 320 x 200
// pixels and only cost memory and time.
struct PictureLimit {
  int columns = 0;
  int rows = 0;
};
// Symbols: a cell for each pixel across and down at most (320 x 200 cells; a symbol shows
// more than one pixel). Pixels: an image of 1920 x 1440 pixels at most (six times the 4:3
// picture; it fills a 2560 x 1440 screen's height, and a full-screen picture on 1920 x 1080
// is smaller), in cells of `cell` (the stand-in cell when unknown). Every pixel more costs
// memory, time and bytes on the line for each changed rectangle.
inline constexpr PictureLimit kLargestSymbolPicture{320, 200};
inline constexpr int kLargestImageWidth = 1920;
inline constexpr int kLargestImageHeight = 1440;
PictureLimit LargestPicture(bool pixel_mode, CellPixels cell);

// The picture's cells in a terminal of `columns` x `rows`. Cells of unknown size count as
// twice as tall as wide. Never empty while the terminal has a cell.
CellRect LayoutPicture(int columns, int rows, CellPixels cell, Aspect aspect = Aspect::k4x3);
// The same, no larger than `limit` (which has a cell at least), centred in the whole terminal.
CellRect LayoutPicture(int columns, int rows, CellPixels cell, PictureLimit limit,
                       Aspect aspect = Aspect::k4x3);

}  // namespace host::term
