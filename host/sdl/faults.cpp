// Faults a test can bring about in the window host (see faults.h).
#include "host/sdl/faults.h"

#include <SDL.h>

namespace host::sdl {
namespace {

int GrowPastAnySurface(void* /*user*/, SDL_Event* event) {
  if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SHOWN) {
    SDL_SetWindowSize(SDL_GetWindowFromID(event->window.windowID), 1'000'000'000, 240);
  }
  return 1;
}

}  // namespace

void GrowPastAnySurfaceWhenShown(bool on) {
  if (on) {
    SDL_AddEventWatch(GrowPastAnySurface, nullptr);
  } else {
    SDL_DelEventWatch(GrowPastAnySurface, nullptr);
  }
}

}  // namespace host::sdl
