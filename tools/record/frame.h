// What a modern screen shows of a mode-13h frame: exactly what the window shows when it is a
// whole multiple of the picture's shape, made by the window's own scaler (DAC colours, solid
// pixel blocks, the 4:3 stretch of 200 rows to 240 with its blended rows), as packed RGB24.
#pragma once

#include <cstdint>
#include <vector>

#include "host/geometry.h"
#include "host/scaler.h"
#include "platform/pc.h"

namespace record {

inline constexpr int kMaxScale = 16;

// k4x3: 240 rows for every 200, as the monitor showed mode 13h; kSquare: one row a source row.
using Aspect = host::Aspect;

// Turns indexed frames into packed RGB24 rows at the asked scale and aspect. The frame is the
// window of exactly 320·scale x 240·scale (200·scale square) with the picture filling it: each
// column a solid copy of one source column, each row one source row or, in 4:3, a blend of two
// neighbours where a source edge falls inside it. Those rows are the ones a whole-factor upscale
// (every row repeated `scale` times) resampled evenly to 6/5 of its height gives, so every
// source row gets the same height and none looks thicker than another.
class FrameScaler {
 public:
  FrameScaler(int scale, Aspect aspect);
  FrameScaler(const FrameScaler&) = delete;
  FrameScaler& operator=(const FrameScaler&) = delete;

  int width() const { return size_.width; }
  int height() const { return size_.height; }
  std::size_t frame_bytes() const { return static_cast<std::size_t>(width()) * height() * 3; }
  // Which source column and row each frame column and row shows, and with what blend.
  const host::Geometry& geometry() const { return scaler_.geometry(); }

  // `indexed` is 320 x 200 palette indices, top row first, shown through `dac` (6-bit
  // entries); `out` takes frame_bytes(). Frames may come in any order: only what differs from
  // the last one is scaled again.
  void Render(const std::uint8_t* indexed, const platform::DacTable& dac, std::uint8_t* out);

 private:
  host::Size size_;
  std::vector<std::uint32_t> pixels_;  // the scaler's 32-bit frame, 0x00RRGGBB
  host::Scaler scaler_;
};

}  // namespace record
