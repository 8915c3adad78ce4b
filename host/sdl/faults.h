// Faults a test can bring about in the window host, so that its failure paths are exercised
// without SDL in the test itself.
#pragma once

namespace host::sdl {

// From the next time the window is shown, it is made wider than any window surface can be, so
// the picture is lost after the start. `false` takes the fault away again.
void GrowPastAnySurfaceWhenShown(bool on);

}  // namespace host::sdl
