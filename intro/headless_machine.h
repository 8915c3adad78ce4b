// A headless machine with the program freshly loaded, for benchmarks, the fuzzer, tests and the
// tools: the stand-in PC powered on with the headless host attached, output not echoed.
#pragma once

#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "host/headless_host.h"
#include "intro/driver.h"
#include "platform/pc.h"

namespace intro {

// Every module as at program load, then the machine booted with `host` (its frame sink and keys
// may be set before or after) and nothing echoed to this process's standard output.
inline void BootHeadless(host::HeadlessHost& host, platform::MachineConfig config = {}) {
  config.echo_output = false;
  LoadProgram();
  platform::Boot(config, host);
}

// Booted as above, then mode 13h set up as the intro's start-up does and drawing aimed at the
// off-screen frame: ready for the drawing library and the PCX decoder.
inline void BootHeadlessDrawingOffScreen(host::HeadlessHost& host) {
  BootHeadless(host);
  gfx::VgaInit();
  gfx::SetTarget(gfx::kTargetVirtual);
}

}  // namespace intro
