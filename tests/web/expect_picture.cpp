// Writes what the page's canvas should show of the intro's backdrop at a given size: the first
// frame through the DAC as it stands once the ball's shades are set, drawn by the shared scaler
// as R, G, B, A bytes, row after row, to standard output.
// zorvex_web_expect WIDTH HEIGHT
#include <charconv>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/geometry.h"
#include "host/headless_host.h"
#include "host/scaler.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"

namespace {

bool ReadSize(const char* text, int& value) {
  const char* end = text + std::strlen(text);
  return std::from_chars(text, end, value).ptr == end && value > 0 && value <= 8192;
}

}  // namespace

int main(int argc, char** argv) {
  int width = 0;
  int height = 0;
  if (argc != 3 || !ReadSize(argv[1], width) || !ReadSize(argv[2], height)) {
    std::fprintf(stderr, "usage: zorvex_web_expect WIDTH HEIGHT\n");
    return 2;
  }
  // The logo's colours once the ball's shades are set, as the page shows them.
  const tools::BackdropPicture backdrop = tools::CaptureBackdrop(2);
  if (backdrop.pixels.size() != platform::kDisplayBytes) {
    std::fprintf(stderr, "zorvex_web_expect: the intro showed no frame\n");
    return 1;
  }
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
  host::Scaler scaler;
  // The canvas's byte order: R, G, B, A, as a little-endian word.
  scaler.SetTarget(pixels.data(), width * 4,
                   host::ComputeGeometry({width, height}, host::Aspect::k4x3),
                   {0, 8, 16, 0xFF000000u});
  scaler.Update(backdrop.pixels.data(), backdrop.dac);
  std::fwrite(pixels.data(), 4, pixels.size(), stdout);
  return 0;
}
