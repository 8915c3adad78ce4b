// The frame conversion: the window's scaler into a frame of its own, then unpacked to RGB24.
#include "tools/record/frame.h"

namespace record {
namespace {

// Where the scaler puts each 8-bit channel in its 32-bit pixels.
constexpr host::PixelLayout kLayout{.red_shift = 16, .green_shift = 8, .blue_shift = 0};

}  // namespace

FrameScaler::FrameScaler(int scale, Aspect aspect)
    : size_(host::DefaultWindowSize({}, aspect, scale)),
      pixels_(static_cast<std::size_t>(size_.width) * size_.height) {
  scaler_.SetTarget(pixels_.data(), size_.width * 4, host::ComputeGeometry(size_, aspect), kLayout);
}

void FrameScaler::Render(const std::uint8_t* indexed, const platform::DacTable& dac,
                         std::uint8_t* out) {
  scaler_.Update(indexed, dac);
  for (const std::uint32_t pixel : pixels_) {
    out[0] = static_cast<std::uint8_t>(pixel >> kLayout.red_shift);
    out[1] = static_cast<std::uint8_t>(pixel >> kLayout.green_shift);
    out[2] = static_cast<std::uint8_t>(pixel >> kLayout.blue_shift);
    out += 3;
  }
}

}  // namespace record
