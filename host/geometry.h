// Where the 320 x 200 mode-13h picture lands in a window: the shape the monitor gave it (4:3,
// or square pixels on request), its rectangle, and which window columns and rows are blends.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

inline constexpr int kScreenWidth = 320;  // mode 13h
inline constexpr int kScreenHeight = 200;

enum class Aspect : std::uint8_t {
  k4x3,    // the monitor's shape: pixels 5:6 (wide:high), as a VGA showed mode 13h
  kSquare  // square pixels: 16:10
};

struct Size {
  int width = 0;
  int height = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

// One window column (or row) of the picture: it shows source pixel `first`, or, when it
// straddles the edge between `first` and `first + 1`, a blend with `weight`/256 of the second.
struct AxisSample {
  std::uint16_t first = 0;
  std::uint16_t weight = 0;  // 0: solid; 1..255: blended with the next source pixel
};
inline constexpr int kBlendOne = 256;

struct Geometry {
  Size window;
  Rect picture;                     // inside the window; the rest is black bars
  std::vector<AxisSample> columns;  // picture.width entries
  std::vector<AxisSample> rows;     // picture.height entries
};

// The picture's shape in window pixels per source width and height.
Size AspectShape(Aspect aspect);

// The window to open: `scale` times the picture's shape when scale > 0, otherwise the largest
// size of that shape no bigger than 960 wide that fits the desktop (never below 1x).
Size DefaultWindowSize(Size desktop, Aspect aspect, int scale);

// The largest rectangle of `shape` (width : height, in the area's units) that fits in `area`,
// centred, its sides rounded to whole units and never below one. Every native host places the
// picture by it: the window in pixels, the terminal in character cells.
Rect FitPicture(Size area, Size shape);

// The picture in a window of this size: the largest rectangle of the aspect's shape that fits,
// centred, each source pixel a solid block of whole window pixels except the one column or row
// where a source edge falls inside a window pixel, which blends its two neighbours.
Geometry ComputeGeometry(Size window, Aspect aspect);

// The samples of one axis: `out` window pixels showing `in` source pixels.
std::vector<AxisSample> AxisSamples(int in, int out);

}  // namespace host
