// SDL events as the window host's keyboard sees them: key down and up by USB HID usage,
// focus loss, and the requests to stop (window closed, SIGINT, SIGTERM).
#pragma once

#include <SDL.h>

#include <optional>

#include "host/key_state.h"

namespace host::sdl {

// The keyboard's view of an SDL event; nothing for events that are not the keyboard's.
std::optional<KeyEvent> TranslateEvent(const SDL_Event& event);

}  // namespace host::sdl
