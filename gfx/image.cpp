// Rectangles in and out of the drawing target, transparent sprites, and one DAC entry.
#include "gfx/image.h"

#include <algorithm>

#include "gfx/library_state.h"
#include "gfx/surfaces.h"
#include "platform/pc.h"

namespace gfx {
namespace {

std::uint16_t ReadWord(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

void WriteWord(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v & 0xFF);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}

// Rows above row 0 or below row 199 are skipped; the others are copied at their places.
bool RowOnScreen(int y) {
  return y >= 0 && y < kScreenHeight;
}

// The columns of a row of `width` pixels from column x that lie on the surface, as offsets
// into the row: [first, last). Empty when none does.
struct Span {
  int first, last;
};

Span ColumnsOnScreen(int x, int width) {
  return {std::max(0, -x), std::min(width, kScreenWidth - x)};
}

}  // namespace

void GetImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t* block) {
  // A backward corner is an empty block.
  const bool empty = x2 < x1 || y2 < y1;
  const auto width = empty ? std::uint16_t{0} : static_cast<std::uint16_t>(x2 - x1 + 1);
  const auto height = empty ? std::uint16_t{0} : static_cast<std::uint16_t>(y2 - y1 + 1);
  WriteWord(block, width);
  WriteWord(block + 2, height);
  const Span span = ColumnsOnScreen(x1, width);
  if (span.first >= span.last) return;
  std::uint8_t* target = DrawTarget();
  for (int r = 0; r < height; ++r) {
    const int y = y1 + r;
    if (!RowOnScreen(y)) continue;
    detail::CopyBlock(target + x1 + span.first + kScreenWidth * y,
                      block + kImageHeaderBytes + static_cast<std::size_t>(r) * width + span.first,
                      span.last - span.first);
  }
}

void PutImage(std::int16_t x, std::int16_t y, const std::uint8_t* block) {
  const std::uint16_t width = ReadWord(block);
  const std::uint16_t height = ReadWord(block + 2);
  const Span span = ColumnsOnScreen(x, width);
  if (span.first >= span.last) return;
  std::uint8_t* target = DrawTarget();
  for (int r = 0; r < height; ++r) {
    const int row = y + r;
    if (!RowOnScreen(row)) continue;
    detail::CopyBlock(block + kImageHeaderBytes + static_cast<std::size_t>(r) * width + span.first,
                      target + x + span.first + kScreenWidth * row, span.last - span.first);
  }
}

void PutSprite(const std::uint8_t* sprite, std::int16_t x, std::int16_t y, std::uint8_t width,
               std::uint8_t height) {
  std::uint8_t* target = DrawTarget();
  for (int r = 0; r < height; ++r) {
    const int row = y + r;
    for (int c = 0; c < width; ++c) {
      const std::uint8_t p = *sprite++;
      // Pixels off the surface, left, right, above or below, are skipped.
      const int column = x + c;
      if (p != 0 && RowOnScreen(row) && column >= 0 && column < kScreenWidth) {
        target[column + kScreenWidth * row] = p;
      }
    }
  }
}

void SetColor(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  platform::PortOut(platform::kPortDacWriteIndex, index);
  platform::PortOut(platform::kPortDacData, red);
  platform::PortOut(platform::kPortDacData, green);
  platform::PortOut(platform::kPortDacData, blue);
}

}  // namespace gfx
