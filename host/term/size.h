// A terminal's size in cells (and its cell's size in pixels), as the terminal, a caller or a
// setting gives it, kept within what the picture can use: every size that comes in passes
// ClampTermSize, so no size a caller sends can make the drawing ask for absurd memory.
#pragma once

#include <optional>

#include "host/settings.h"

namespace host::term {

struct TermSize {
  int cols = 80;
  int rows = 25;
  int cell_width = 0;  // pixels of one character cell; 0 when the terminal does not say
  int cell_height = 0;
  bool operator==(const TermSize&) const = default;
};

// The largest side of a terminal taken as it is, in cells (ZORVEX_TERM_SIZE's too). The
// picture itself uses fewer (LargestPicture); beyond this, cells only move it further from the
// corner.
inline constexpr int kLargestSide = kLargestTermSide;
// The largest side of a cell, in pixels.
inline constexpr int kLargestCell = 256;

// `size` within 1..kLargestSide cells a side, its cell within 1..kLargestCell pixels a side,
// or unknown (both 0) when the terminal gave no usable cell size.
TermSize ClampTermSize(TermSize size);

// The size a cursor report at the far corner says (CSI row ; column R), clamped; none when the
// report holds no position.
std::optional<TermSize> SizeFromCursorReport(int row, int column);

}  // namespace host::term
