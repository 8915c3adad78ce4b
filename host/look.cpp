// The CRT look's scanline rule and its source pixels.
#include "host/look.h"

#include <array>
#include <cstring>

#include "host/geometry.h"
#include "host/scaler.h"

namespace host {

int CrtScanlines(int picture_height) {
  // Window rows per source row, times two to keep to whole numbers: 5 is 2.5 a scanline at 400.
  if (picture_height * 2 >= kScreenHeight * 2 * 5) return kScreenHeight * 2;
  if (picture_height >= kScreenHeight * 3) return kScreenHeight;
  return 0;
}

void FrameToRgba(const std::uint8_t* display, const platform::DacTable& dac, std::uint32_t* out) {
  std::array<std::uint32_t, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint8_t rgba[4] = {DacTo8Bit(dac[i][0]), DacTo8Bit(dac[i][1]), DacTo8Bit(dac[i][2]),
                                  0xFF};
    std::memcpy(&palette[i], rgba, sizeof rgba);
  }
  for (std::size_t i = 0; i < platform::kDisplayBytes; ++i) out[i] = palette[display[i]];
}

}  // namespace host
