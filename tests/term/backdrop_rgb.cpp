// Prints the intro's backdrop (its first frame, with the DAC of the second) as 320 x 200 RGB
// bytes, for scripts/measure-terminal's closeness figure.
#include <cstdio>

#include "host/scaler.h"
#include "tools/common/headless_machine.h"

int main() {
  const tools::BackdropPicture backdrop = tools::CaptureBackdrop(2);
  if (backdrop.pixels.empty()) return 1;
  for (const std::uint8_t index : backdrop.pixels) {
    for (int c = 0; c < 3; ++c) std::putchar(host::DacTo8Bit(backdrop.dac[index][c]));
  }
  return 0;
}
