// libFuzzer target: the sizes a terminal or a caller gives. Arbitrary bytes as the terminal's
// answers (cursor reports among them) and as raw numbers for a size and a cell; every size
// that comes in is clamped, and the picture laid out from it stays inside the terminal, never
// empty, and no larger than a 320 x 200 picture can use in any mode.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "host/term/input.h"
#include "host/term/layout.h"
#include "host/term/size.h"

namespace {

using host::term::CellPixels;
using host::term::TermSize;

void CheckSize(const TermSize& s) {
  if (s.cols < 1 || s.cols > host::term::kLargestSide || s.rows < 1 ||
      s.rows > host::term::kLargestSide) {
    __builtin_trap();
  }
  const bool known = s.cell_width > 0 && s.cell_height > 0;
  if (!known && (s.cell_width != 0 || s.cell_height != 0)) __builtin_trap();
  if (s.cell_width > host::term::kLargestCell || s.cell_height > host::term::kLargestCell) {
    __builtin_trap();
  }
}

// The picture in a terminal of this (clamped) size, in each kind of mode.
void CheckLayout(const TermSize& s) {
  const CellPixels cell{s.cell_width, s.cell_height};
  for (const bool pixels : {false, true}) {
    const auto limit = host::term::LargestPicture(pixels, cell);
    const auto r = host::term::LayoutPicture(s.cols, s.rows, cell, limit);
    if (r.columns < 1 || r.rows < 1 || r.x < 0 || r.y < 0 || r.x + r.columns > s.cols ||
        r.y + r.rows > s.rows || r.columns > limit.columns || r.rows > limit.rows) {
      __builtin_trap();
    }
    const CellPixels drawn = cell.width > 0 ? cell : host::term::kStandInCell;
    if (pixels &&
        (static_cast<long long>(r.columns) * drawn.width > host::term::kLargestImageWidth ||
         static_cast<long long>(r.rows) * drawn.height > host::term::kLargestImageHeight)) {
      __builtin_trap();
    }
    if (!pixels && (r.columns > 320 || r.rows > 200)) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first 16 bytes, where there are so many, are a size as numbers (a window size ioctl, a
  // telnet NAWS, a setting): columns, rows and the cell's pixels.
  if (size >= 16) {
    std::int32_t n[4];
    std::memcpy(n, data, sizeof n);
    const TermSize clamped = host::term::ClampTermSize(TermSize{n[0], n[1], n[2], n[3]});
    CheckSize(clamped);
    CheckLayout(clamped);
    if (host::term::ClampTermSize(clamped) != clamped) __builtin_trap();
  }
  // All of it is also what the terminal answered.
  host::term::InputDecoder decoder;
  decoder.Feed(std::span(data, size), host::Nanoseconds(0));
  for (const auto& answer : decoder.TakeAnswers()) {
    if (answer.kind != host::term::TerminalAnswer::Kind::kCursorPosition) continue;
    if (answer.values.size() != 2) __builtin_trap();
    if (const auto s = host::term::SizeFromCursorReport(answer.values[0], answer.values[1])) {
      CheckSize(*s);
      CheckLayout(*s);
    }
  }
  return 0;
}
