// The picture's cells: the shape a VGA monitor gave mode 13h (or square pixels), in whole
// cells, fitted as the window fits it.
#include "host/term/layout.h"

namespace host::term {

CellRect LayoutPicture(int columns, int rows, CellPixels cell, Aspect aspect) {
  // The picture's shape in cells: its shape in pixels, each cell's width and height in pixels
  // apart; unknown cells are 1 : 2.
  const bool known = cell.width > 0 && cell.height > 0;
  const int cell_width = known ? cell.width : 1;
  const int cell_height = known ? cell.height : 2;
  const Size shape = AspectShape(aspect);
  const Rect fit = FitPicture({columns, rows},
                              {shape.width * cell_height, shape.height * cell_width});
  return {fit.x, fit.y, fit.width, fit.height};
}

}  // namespace host::term
