// Video start-up and shutdown through the video BIOS, and the processor and VGA checks.
#include "gfx/video.h"

#include <string>

#include "gfx/font.h"
#include "gfx/library_state.h"
#include "gfx/surfaces.h"
#include "platform/pc.h"

namespace gfx {
namespace {

// Initialised data of the program: 0xFF until the first probe has run.
std::uint8_t cpu_class_cache = kCpuNotProbed;
std::uint8_t saved_video_mode = 0;

}  // namespace

std::uint8_t DetectCpu() {
  if (cpu_class_cache != kCpuNotProbed) return cpu_class_cache;
  cpu_class_cache = platform::ProbeCpuClass();
  return cpu_class_cache;
}

bool IsVga() {
  platform::Registers r;
  r.ax = static_cast<std::uint16_t>(platform::kVideoAltSelect << 8);  // AL = 0
  r.bx = platform::kVideoAltRefreshControl;
  platform::Interrupt(platform::kIntVideo, r);
  return r.al() == platform::kVgaProbeAnswer;
}

void VgaInit() {
  auto& s = detail::State();
  s.cpu_class = DetectCpu();
  if (!IsVga()) {
    platform::WriteLine("VGA card required");
    platform::Exit(1);
  }
  platform::WriteLine("VGA card detected");
  if (s.cpu_class < kCpu80286) {
    platform::WriteLine("80286 processor or higher required");
    platform::Exit(1);
  }
  platform::WriteLine("80" + std::to_string(s.cpu_class - 4) + "86 processor detected");
  s.clip_max_x = 319;
  s.clip_max_y = 199;
  UseRomFont();

  platform::Registers get;
  get.ax = static_cast<std::uint16_t>(platform::kVideoGetMode << 8);
  platform::Interrupt(platform::kIntVideo, get);
  saved_video_mode = get.al();

  platform::Registers set;
  set.ax = platform::kMode13h;  // AH=00h set mode
  platform::Interrupt(platform::kIntVideo, set);

  s.draw_target = platform::DisplayMemory();
  s.target_is_virtual = 0;
  s.virtual_block = platform::Allocate(kVirtualScreenBytes);
  s.virtual_frame = s.virtual_block;
  SetTarget(kTargetVirtual);
  ClearTarget(0);
  SetTarget(kTargetDisplay);
  ClearTarget(0);
}

void VgaDone() {
  auto& s = detail::State();
  platform::Registers set;
  // The byte exactly as it was read, the no-clear bit included.
  set.ax = static_cast<std::uint16_t>((platform::kVideoSetMode << 8) | saved_video_mode);
  platform::Interrupt(platform::kIntVideo, set);
  platform::Release(s.virtual_block, kVirtualScreenBytes);
  s.virtual_block = nullptr;
}

void LibraryStartup() {}

std::uint8_t SavedVideoMode() {
  return saved_video_mode;
}

void ResetVideo() {
  cpu_class_cache = kCpuNotProbed;
  saved_video_mode = 0;
}

}  // namespace gfx
