// Prints what the intro's backdrop shows, for the end-to-end window checks: sample pixels
// of the logo (source x, y and the DAC's colour as 8-bit red, green, blue) where the logo is
// solid across, so the window must show that colour at the centre of the pixel's block.
#include <cstdio>
#include <vector>

#include "host/headless_host.h"
#include "host/scaler.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"

namespace {

// The backdrop with the DAC of the second frame: the ball's shades go into the DAC after the
// first and may recolour logo pixels that share their entries.
tools::BackdropPicture backdrop;
bool SolidAround(int x, int y) {
  const std::uint8_t c = backdrop.pixels[static_cast<std::size_t>(y * 320 + x)];
  for (int dx = -1; dx <= 1; ++dx) {
    if (backdrop.pixels[static_cast<std::size_t>(y * 320 + x + dx)] != c) return false;
  }
  return true;
}

}  // namespace

int main() {
  backdrop = tools::CaptureBackdrop(2);
  if (backdrop.pixels.empty()) {
    std::fprintf(stderr, "expect_frame: the intro showed no frame\n");
    return 1;
  }
  // The logo's band: rows 110..199 of the backdrop.
  for (int y = 110; y < 200; y += 3) {
    for (int x = 1; x < 319; x += 5) {
      if (!SolidAround(x, y)) continue;
      const auto& rgb = backdrop.dac[backdrop.pixels[static_cast<std::size_t>(y * 320 + x)]];
      if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) continue;
      std::printf("%d %d %d %d %d\n", x, y, host::DacTo8Bit(rgb[0]), host::DacTo8Bit(rgb[1]),
                  host::DacTo8Bit(rgb[2]));
    }
  }
  return 0;
}
