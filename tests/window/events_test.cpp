// The window host's event translation: SDL events through the keyboard to set-1 bytes,
// focus loss letting go of held keys, and the ways of asking the program to stop.
#include "host/sdl/events.h"

#include <gtest/gtest.h>

#include <vector>

namespace host::sdl {
namespace {

using Bytes = std::vector<std::uint8_t>;

SDL_Event Key(Uint32 type, SDL_Scancode code, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.scancode = code;
  e.key.keysym.mod = mod;
  e.key.repeat = repeat;
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  return e;
}

SDL_Event Window(Uint8 what) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = what;
  return e;
}

SDL_Event Quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  return e;
}

// Plays SDL events into a keyboard and gives the bytes it sent.
Bytes Play(const std::vector<SDL_Event>& events, KeyState& keys) {
  for (const SDL_Event& e : events) {
    if (const auto k = TranslateEvent(e)) keys.Handle(*k, Nanoseconds(0));
  }
  return keys.TakeBytes();
}

TEST(WindowEvents, KeysByScancodeNotByLayout) {
  const auto down = TranslateEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_Q, KMOD_RALT, 1));
  ASSERT_TRUE(down.has_value());
  EXPECT_EQ(down->kind, KeyEvent::Kind::kDown);
  EXPECT_EQ(down->usage, 0x14);
  EXPECT_TRUE(down->alt);
  EXPECT_TRUE(down->repeat);
  const auto up = TranslateEvent(Key(SDL_KEYUP, SDL_SCANCODE_KP_ENTER));
  ASSERT_TRUE(up.has_value());
  EXPECT_EQ(up->kind, KeyEvent::Kind::kUp);
  EXPECT_EQ(up->usage, 0x58);
  EXPECT_FALSE(up->alt);
}

TEST(WindowEvents, FocusLossReleasesHeldKeys) {
  KeyState keys;
  const Bytes bytes = Play({Key(SDL_KEYDOWN, SDL_SCANCODE_RCTRL), Key(SDL_KEYDOWN, SDL_SCANCODE_X),
                            Window(SDL_WINDOWEVENT_FOCUS_LOST),
                            // SDL's own key-ups when focus has gone: already let go
                            Key(SDL_KEYUP, SDL_SCANCODE_X), Key(SDL_KEYUP, SDL_SCANCODE_RCTRL)},
                           keys);
  EXPECT_EQ(bytes, (Bytes{0xE0, 0x1D, 0x2D, 0xE0, 0x9D, 0xAD}));
}

TEST(WindowEvents, WaysToStopHoldEscape) {
  const struct {
    const char* name;
    SDL_Event event;
  } cases[] = {{"window closed", Window(SDL_WINDOWEVENT_CLOSE)}, {"SIGINT or SIGTERM", Quit()}};
  for (const auto& c : cases) {
    KeyState keys;
    EXPECT_EQ(
        Play({c.event, Key(SDL_KEYDOWN, SDL_SCANCODE_ESCAPE), Key(SDL_KEYUP, SDL_SCANCODE_ESCAPE),
              Window(SDL_WINDOWEVENT_FOCUS_LOST), Quit()},
             keys),
        (Bytes{0x01}))
        << c.name;
    EXPECT_TRUE(keys.quitting()) << c.name;
  }
}

TEST(WindowEvents, OtherEventsAreNotTheKeyboards) {
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  EXPECT_FALSE(TranslateEvent(motion).has_value());
  EXPECT_FALSE(TranslateEvent(Window(SDL_WINDOWEVENT_EXPOSED)).has_value());
  EXPECT_FALSE(TranslateEvent(Window(SDL_WINDOWEVENT_FOCUS_GAINED)).has_value());
}

}  // namespace
}  // namespace host::sdl
