// The keyboard the window host plays: make and break bytes, typematic repeat, every key let go
// on focus loss, Alt+Enter kept for the host, and Escape held for good on a request to stop.
#include "host/key_state.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using std::chrono::milliseconds;
using Bytes = std::vector<std::uint8_t>;

constexpr int kA = 0x04;
constexpr int kB = 0x05;
constexpr int kLeft = 0x50;
constexpr int kLeftShift = 0xE1;
constexpr int kEnter = 0x28;
constexpr int kEscape = 0x29;
constexpr int kPause = 0x48;

KeyEvent Down(int usage, bool alt = false, bool repeat = false) {
  return {KeyEvent::Kind::kDown, usage, alt, repeat};
}
KeyEvent Up(int usage) {
  return {KeyEvent::Kind::kUp, usage};
}
const KeyEvent kFocusLost{KeyEvent::Kind::kFocusLost};
const KeyEvent kQuit{KeyEvent::Kind::kQuit};

class KeyStateTest : public testing::Test {
 protected:
  HostAction Send(const KeyEvent& e, milliseconds at = milliseconds(0)) {
    return keys.Handle(e, at);
  }
  KeyState keys{{milliseconds(500), milliseconds(100)}};
};

TEST_F(KeyStateTest, MakeAndBreak) {
  Send(Down(kA));
  Send(Down(kLeft));
  Send(Up(kLeft));
  Send(Up(kA));
  Send(Up(kA));  // a release of a key not held sends nothing
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x1E, 0xE0, 0x4B, 0xE0, 0xCB, 0x9E}));
  EXPECT_TRUE(keys.TakeBytes().empty());
}

TEST_F(KeyStateTest, FocusLossLetsGoOfEveryHeldKey) {
  Send(Down(kA));
  Send(Down(kLeft));
  Send(Down(kLeftShift));
  keys.TakeBytes();
  EXPECT_EQ(Send(kFocusLost), HostAction::kNone);
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x9E, 0xE0, 0xCB, 0xAA}));
  EXPECT_FALSE(keys.Held(kA));
  // The window system's late key-ups and the repeat that was pending send nothing more.
  Send(Up(kA));
  Send(Up(kLeftShift));
  keys.Tick(milliseconds(2000));
  EXPECT_TRUE(keys.TakeBytes().empty());
}

TEST_F(KeyStateTest, TypematicRepeatsTheLastKeyPressed) {
  Send(Down(kA), milliseconds(0));
  keys.Tick(milliseconds(499));
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x1E}));
  keys.Tick(milliseconds(500));
  keys.Tick(milliseconds(650));
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x1E, 0x1E}));
  EXPECT_EQ(keys.NextRepeat(), milliseconds(700));
  // B goes down: now B repeats, A no longer, though still held.
  Send(Down(kB), milliseconds(660));
  keys.Tick(milliseconds(1160));
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x30, 0x30}));
  // Letting go of B stops the repeat even with A down.
  Send(Up(kB), milliseconds(1170));
  keys.Tick(milliseconds(3000));
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0xB0}));
  EXPECT_FALSE(keys.NextRepeat().has_value());
  // The window system's own repeats are not passed on; Pause is the host's and never repeats.
  Send(Down(kA, false, true), milliseconds(3000));
  EXPECT_EQ(Send(Down(kPause), milliseconds(3000)), HostAction::kPause);
  keys.Tick(milliseconds(5000));
  EXPECT_TRUE(keys.TakeBytes().empty());
}

// The host's keys: their presses and releases never reach the program; Ctrl and Alt do.
TEST_F(KeyStateTest, TheHostsKeys) {
  constexpr int kF5 = 0x3E;
  constexpr int kF6 = 0x3F;
  struct Case {
    const char* name;
    int modifier;  // held first, 0 none
    KeyEvent press;
    HostAction action;
    Bytes bytes;
  };
  const Case cases[] = {
      {"Pause", 0, Down(kPause), HostAction::kPause, {}},
      {"Alt+Pause", 0xE2, Down(kPause, true), HostAction::kPause, {0x38, 0xB8}},
      {"left Ctrl+F5", 0xE0, Down(kF5), HostAction::kScreenshot, {0x1D, 0x9D}},
      {"right Ctrl+F5", 0xE4, Down(kF5), HostAction::kScreenshot, {0xE0, 0x1D, 0xE0, 0x9D}},
      {"Ctrl+F6", 0xE0, Down(kF6), HostAction::kSwitchLook, {0x1D, 0x9D}},
      {"F5 alone", 0, Down(kF5), HostAction::kNone, {0x3F, 0xBF}},
      {"Alt+F5", 0xE2, Down(kF5, true), HostAction::kNone, {0x38, 0x3F, 0xBF, 0xB8}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyState k;
    if (c.modifier != 0) k.Handle(Down(c.modifier), milliseconds(0));
    EXPECT_EQ(k.Handle(c.press, milliseconds(1)), c.action);
    k.Handle(Up(c.press.usage), milliseconds(2));
    if (c.modifier != 0) k.Handle(Up(c.modifier), milliseconds(3));
    EXPECT_EQ(k.TakeBytes(), c.bytes);
  }
}

TEST_F(KeyStateTest, AltEnterIsTheHostsOwn) {
  Send(Down(0xE2));  // left Alt reaches the program
  EXPECT_EQ(Send(Down(kEnter, true)), HostAction::kToggleFullscreen);
  Send(Up(kEnter));
  Send(Up(0xE2));
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x38, 0xB8}));
  // Enter alone is a key like any other.
  Send(Down(kEnter));
  Send(Up(kEnter));
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x1C, 0x9C}));
}

TEST_F(KeyStateTest, StopRequestHoldsEscapeForGood) {
  Send(Down(kA));
  keys.TakeBytes();
  EXPECT_EQ(Send(kQuit), HostAction::kQuit);
  EXPECT_TRUE(keys.quitting());
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x01}));
  // Nothing lets go of it: not the key itself, not focus loss; a second request adds nothing.
  Send(Up(kEscape));
  Send(kFocusLost);
  EXPECT_EQ(Send(kQuit), HostAction::kNone);
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x9E}));
  EXPECT_TRUE(keys.Held(kEscape));
}

TEST_F(KeyStateTest, StopRequestWithEscapeAlreadyDown) {
  Send(Down(kEscape));
  Send(kQuit);
  Send(Up(kEscape));
  keys.Tick(milliseconds(5000));
  EXPECT_EQ(keys.TakeBytes(), (Bytes{0x01}));
}

}  // namespace
}  // namespace host
