// Scaffolding for the tools, tests, benchmarks and the fuzzer: a headless machine with the
// program freshly loaded (the stand-in PC powered on with the headless host attached), and the
// intro's backdrop captured from it.
#pragma once

#include <cstdint>
#include <vector>

#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "host/headless_host.h"
#include "intro/driver.h"
#include "platform/pc.h"

namespace tools {

// Every module as at program load, then the machine booted with `host` (its handlers and keys
// may be set before or after; the program's output goes where its output handler says, by
// default nowhere).
inline void BootHeadless(host::HeadlessHost& host, const platform::MachineConfig& config = {}) {
  intro::LoadProgram();
  platform::Boot(config, host);
}

// Booted as above, then mode 13h set up as the intro's start-up does and drawing aimed at the
// off-screen frame: ready for the drawing library and the PCX decoder.
inline void BootHeadlessDrawingOffScreen(host::HeadlessHost& host) {
  BootHeadless(host);
  gfx::VgaInit();
  gfx::SetTarget(gfx::kTargetVirtual);
}

// The intro's first frame (the backdrop) as display memory held it, with the DAC as it stood
// when frame `dac_frame` was shown: 1 for the backdrop's own colours, 2 once the ball's shades
// are set (they may recolour logo pixels that share their entries). The program ends there, as
// if by Exit; `pixels` stays empty if it ended before.
struct BackdropPicture {
  std::vector<std::uint8_t> pixels;  // 320 x 200 palette indices
  platform::DacTable dac{};
};
inline BackdropPicture CaptureBackdrop(std::uint64_t dac_frame = 1) {
  BackdropPicture backdrop;
  host::HeadlessHost host;
  host.SetFrameHandler([&backdrop, dac_frame](const host::Frame& frame) {
    if (frame.number == 1)
      backdrop.pixels.assign(frame.pixels, frame.pixels + platform::kDisplayBytes);
    if (frame.number == dac_frame) {
      backdrop.dac = *frame.dac;
      platform::Exit(0);
    }
  });
  BootHeadless(host);
  platform::RunProgram(intro::RunIntro);
  return backdrop;
}

}  // namespace tools
