// The picture's cells: the 4:3 shape a VGA monitor gave mode 13h, in whole cells.
#include "host/term/layout.h"

#include <algorithm>
#include <cmath>

namespace host::term {

PictureLimit LargestPicture(bool pixel_mode, CellPixels cell) {
  if (!pixel_mode) return kLargestSymbolPicture;
  if (cell.width <= 0 || cell.height <= 0) cell = kStandInCell;
  return {std::max(1, kLargestImageWidth / cell.width),
          std::max(1, kLargestImageHeight / cell.height)};
}

CellRect LayoutPicture(int columns, int rows, CellPixels cell) {
  if (columns <= 0 || rows <= 0) return {};
  // Width : height of one cell; unknown cells are 1 : 2.
  const double cell_shape =
      cell.width > 0 && cell.height > 0 ? static_cast<double>(cell.width) / cell.height : 0.5;
  // As many rows as there are, unless the 4:3 width that asks for does not fit.
  int picture_rows = rows;
  int picture_columns = static_cast<int>(std::lround(rows * 4.0 / 3.0 / cell_shape));
  if (picture_columns > columns) {
    picture_columns = columns;
    picture_rows = static_cast<int>(std::lround(columns * 3.0 / 4.0 * cell_shape));
  }
  picture_columns = std::clamp(picture_columns, 1, columns);
  picture_rows = std::clamp(picture_rows, 1, rows);
  return {(columns - picture_columns) / 2, (rows - picture_rows) / 2, picture_columns,
          picture_rows};
}

CellRect LayoutPicture(int columns, int rows, CellPixels cell, PictureLimit limit) {
  if (columns <= 0 || rows <= 0) return {};
  CellRect r = LayoutPicture(std::min(columns, std::max(1, limit.columns)),
                             std::min(rows, std::max(1, limit.rows)), cell);
  r.x = (columns - r.columns) / 2;
  r.y = (rows - r.rows) / 2;
  return r;
}

}  // namespace host::term
