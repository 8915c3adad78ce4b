// The picture's cells: the shape a VGA monitor gave mode 13h (or square pixels), in whole
// cells, fitted as the window fits it.
#include "host/term/layout.h"

#include <algorithm>

namespace host::term {

PictureLimit LargestPicture(bool pixel_mode, CellPixels cell) {
  if (!pixel_mode) return kLargestSymbolPicture;
  if (cell.width <= 0 || cell.height <= 0) cell = kStandInCell;
  return {std::max(1, kLargestImageWidth / cell.width),
          std::max(1, kLargestImageHeight / cell.height)};
}

CellRect LayoutPicture(int columns, int rows, CellPixels cell, Aspect aspect) {
  // The picture's shape in cells: its shape in pixels, each cell's width and height in pixels
  // apart; unknown cells are 1 : 2.
  const bool known = cell.width > 0 && cell.height > 0;
  const int cell_width = known ? cell.width : 1;
  const int cell_height = known ? cell.height : 2;
  const Size shape = AspectShape(aspect);
  const Rect fit =
      FitPicture({columns, rows}, {shape.width * cell_height, shape.height * cell_width});
  return {fit.x, fit.y, fit.width, fit.height};
}

CellRect LayoutPicture(int columns, int rows, CellPixels cell, PictureLimit limit, Aspect aspect) {
  if (columns <= 0 || rows <= 0) return {};
  CellRect r = LayoutPicture(std::min(columns, std::max(1, limit.columns)),
                             std::min(rows, std::max(1, limit.rows)), cell, aspect);
  r.x = (columns - r.columns) / 2;
  r.y = (rows - r.rows) / 2;
  return r;
}

}  // namespace host::term
