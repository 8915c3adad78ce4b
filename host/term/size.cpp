// Sizes kept within what the picture can use.
#include "host/term/size.h"

#include <algorithm>

namespace host::term {

TermSize ClampTermSize(TermSize size) {
  size.cols = std::clamp(size.cols, 1, kLargestSide);
  size.rows = std::clamp(size.rows, 1, kLargestSide);
  // A cell size is kept only as a pair: a width of 9 with a height of 0 becomes 0 by 0, so no
  // caller sees one usable side alone.
  if (size.cell_width <= 0 || size.cell_height <= 0) {
    size.cell_width = size.cell_height = 0;
  } else {
    size.cell_width = std::min(size.cell_width, kLargestCell);
    size.cell_height = std::min(size.cell_height, kLargestCell);
  }
  return size;
}

std::optional<TermSize> SizeFromCursorReport(int row, int column) {
  if (row < 1 || column < 1) return std::nullopt;
  // Columns come first in TermSize; the cell size stays 0 because a cursor report carries none.
  return ClampTermSize(TermSize{column, row});
}

}  // namespace host::term
