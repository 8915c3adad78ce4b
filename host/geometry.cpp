// The picture's place in the window and the sharp scaling map of each axis.
#include "host/geometry.h"

#include <algorithm>

namespace host {
namespace {

// The cap on a default window's width when no scale is asked for.
constexpr int kLargestDefaultWidth = 960;

// The smallest width step that keeps the shape's height whole (4 for 4:3, 8 for 16:10).
int WidthStep(Size shape) {
  // Euclid's algorithm leaves the greatest common divisor in `a`: 320 and 240 give 80, so the step
  // is 320 / 80 = 4.
  int a = shape.width;
  int b = shape.height;
  while (b != 0) {
    const int t = a % b;
    a = b;
    b = t;
  }
  return shape.width / a;
}

}  // namespace

Size AspectShape(Aspect aspect) {
  // The 4:3 shape is 320 x 240: the source's 320 columns over 240 rows of equal units.
  return aspect == Aspect::kSquare ? Size{kScreenWidth, kScreenHeight}
                                   : Size{kScreenWidth, kScreenWidth * 3 / 4};
}

Size DefaultWindowSize(Size desktop, Aspect aspect, int scale) {
  const Size shape = AspectShape(aspect);
  // Example with no scale, a 1280 x 720 desktop and 4:3: the width is min(960, 1280) = 960, then
  // min(960, 720 * 320 / 240 = 960) = 960, a multiple of 4, so the size is 960 x 720.
  if (scale > 0) return {shape.width * scale, shape.height * scale};
  int width = kLargestDefaultWidth;
  if (desktop.width > 0) width = std::min(width, desktop.width);
  if (desktop.height > 0) {
    width = std::min(width, static_cast<int>(static_cast<long long>(desktop.height) * shape.width /
                                             shape.height));
  }
  const int step = WidthStep(shape);
  // Rounding down to the step keeps the height exact; the floor is the shape's own width (1x),
  // even on a smaller desktop.
  width = std::max(shape.width, width / step * step);
  return {width, static_cast<int>(static_cast<long long>(width) * shape.height / shape.width)};
}

std::vector<AxisSample> AxisSamples(int in, int out) {
  std::vector<AxisSample> samples(static_cast<std::size_t>(std::max(out, 0)));
  // A non-positive size on either side gives all-zero samples (none when `out` <= 0).
  if (in <= 0 || out <= 0) return samples;
  // Positions in units of 1/(in*out): source pixel i spans [i*out, (i+1)*out), window pixel j
  // spans [j*in, (j+1)*in).
  for (int j = 0; j < out; ++j) {
    const long long start = static_cast<long long>(j) * in;
    const long long end = start + in;
    AxisSample& s = samples[static_cast<std::size_t>(j)];
    if (out < in) {
      // Smaller than the source: the pixel under the window pixel's centre.
      s.first = static_cast<std::uint16_t>(std::min<long long>((start + in / 2) / out, in - 1));
      continue;
    }
    const long long first = start / out;
    const long long edge = (first + 1) * out;
    s.first = static_cast<std::uint16_t>(first);
    // The weight is the share of the window pixel past the source edge, rounded to 1/256: with in
    // 320 and out 480, j = 1 spans [320, 640), the edge is 480, and (160 * 256 + 160) / 320 = 128.
    if (edge >= end) continue;  // wholly inside one source pixel
    const long long weight = ((end - edge) * kBlendOne + in / 2) / in;
    // Rounding can reach a whole 256; the column then shows the next source pixel solid.
    if (weight >= kBlendOne) {
      s.first = static_cast<std::uint16_t>(first + 1);
    } else {
      s.weight = static_cast<std::uint16_t>(weight);
    }
  }
  return samples;
}

Rect FitPicture(Size area, Size shape) {
  Rect p;
  if (area.width <= 0 || area.height <= 0 || shape.width <= 0 || shape.height <= 0) return p;
  const long long width = area.width;
  const long long height = area.height;
  // Cross-multiplying picks the binding side: area 1000 x 600 with 320 x 240 gives 240000 >
  // 192000, so the height binds and the width is (600 * 320 + 120) / 240 = 800.
  if (width * shape.height <= height * shape.width) {
    p.width = area.width;
    p.height = static_cast<int>((width * shape.height + shape.width / 2) / shape.width);
  } else {
    p.height = area.height;
    p.width = static_cast<int>((height * shape.width + shape.height / 2) / shape.height);
  }
  // Rounding and tiny areas can give zero or overshoot; the clamp keeps each side from one unit up
  // to the area.
  p.width = std::clamp(p.width, 1, area.width);
  p.height = std::clamp(p.height, 1, area.height);
  p.x = (area.width - p.width) / 2;
  p.y = (area.height - p.height) / 2;
  return p;
}

Geometry ComputeGeometry(Size window, Aspect aspect) {
  Geometry g;
  g.window = window;
  // A window with no area gets an empty picture and no samples.
  if (window.width <= 0 || window.height <= 0) return g;
  g.picture = FitPicture(window, AspectShape(aspect));
  g.columns = AxisSamples(kScreenWidth, g.picture.width);
  g.rows = AxisSamples(kScreenHeight, g.picture.height);
  return g;
}

}  // namespace host
