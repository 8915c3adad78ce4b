// libFuzzer target: arbitrary bytes, with their length, decoded by ShowPcx into the off-screen
// frame of a booted headless machine.
#include <cstddef>
#include <cstdint>

#include "gfx/surfaces.h"
#include "host/headless_host.h"
#include "pcx/pcx.h"
#include "tools/common/headless_machine.h"

namespace {

// The machine is booted and the library started once; every input then decodes into the
// same surface, as repeated ShowPcx calls would.
bool StartMachine() {
  static host::HeadlessHost host;
  tools::BootHeadlessDrawingOffScreen(host);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  [[maybe_unused]] static const bool started = StartMachine();
  pcx::SetPcxSource(data, static_cast<std::uint32_t>(size));
  const std::uint8_t result = pcx::ShowPcx();
  // The decoder draws through the clipped pixel only: the target stays the off-screen frame,
  // the spare bytes behind it stay clear, and the index never passes the end of the data.
  if (result > pcx::kPcxTruncated || gfx::DrawTarget() != gfx::VirtualScreen() ||
      pcx::PcxReadIndex() > size) {
    __builtin_trap();
  }
  for (std::uint32_t i = gfx::kFrameBytes; i < gfx::kVirtualScreenBytes; ++i) {
    if (gfx::VirtualScreen()[i] != 0) __builtin_trap();
  }
  return 0;
}
