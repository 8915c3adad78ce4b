// SDL events -> keyboard events. SDL's scancodes are USB HID usage numbers already.
#include "host/sdl/events.h"

namespace host::sdl {

std::optional<KeyEvent> TranslateEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyEvent k;
      k.kind = event.type == SDL_KEYDOWN ? KeyEvent::Kind::kDown : KeyEvent::Kind::kUp;
      k.usage = static_cast<int>(event.key.keysym.scancode);
      k.alt = (event.key.keysym.mod & KMOD_ALT) != 0;
      k.repeat = event.key.repeat != 0;
      return k;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        return KeyEvent{KeyEvent::Kind::kFocusLost};
      }
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) return KeyEvent{KeyEvent::Kind::kQuit};
      return std::nullopt;
    case SDL_QUIT:  // also how SDL reports SIGINT and SIGTERM
      return KeyEvent{KeyEvent::Kind::kQuit};
    default:
      return std::nullopt;
  }
}

}  // namespace host::sdl
