// The keyboard as every host that takes keys plays it (the window, the terminal, the page):
// which keys are down, the typematic repeat of the last key pressed, every key let go when the
// host loses the keyboard's focus, and Escape held down for good once the user asks the program
// to stop. Gives the set-1 bytes the keyboard sends.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "host/nanoseconds.h"

namespace host {

// A key event of the host's, already stripped of the window system, terminal or browser it
// came from.
struct KeyEvent {
  enum class Kind : std::uint8_t {
    kDown,
    kUp,
    kFocusLost,
    kQuit,  // the user asks the program to stop: the window closed, a quit signal, ...
    kByte   // a set-1 byte as the keyboard sends it, passed on as it is (a scripted keyboard)
  };
  Kind kind = Kind::kDown;
  int usage = 0;          // USB HID usage of the key (kDown, kUp)
  bool alt = false;       // an Alt key is down (kDown)
  bool repeat = false;    // the host's own auto-repeat, not a new press (kDown)
  std::uint8_t byte = 0;  // kByte
};

// What the host itself does about an event, beyond the bytes. The keys of these actions never
// reach the program: Alt+Enter (fullscreen), Pause with or without Alt (the VGA clock stops or
// goes on), Ctrl+F5 (a screenshot) and Ctrl+F6 (the other look); Alt and Ctrl themselves do.
enum class HostAction : std::uint8_t {
  kNone,
  kToggleFullscreen,
  kQuit,
  kPause,
  kScreenshot,
  kSwitchLook
};

class KeyState {
 public:
  struct Typematic {
    Nanoseconds delay;
    Nanoseconds interval;
  };
  // A PC keyboard after power-on: 500 ms before the first repeat, then 10.9 a second.
  static constexpr Typematic kPowerOnTypematic{std::chrono::milliseconds(500),
                                               Nanoseconds(91'743'119)};

  explicit KeyState(Typematic typematic = kPowerOnTypematic);

  HostAction Handle(const KeyEvent& event, Nanoseconds now);
  // Sends the repeats due by `now`.
  void Tick(Nanoseconds now);
  // When the next repeat is due, if a key is repeating.
  std::optional<Nanoseconds> NextRepeat() const;

  // The bytes sent since they were last cleared, in order. Clearing keeps the room they took,
  // so that a run with keys arriving allocates nothing once it has seen its busiest moment.
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  void ClearBytes() { bytes_.clear(); }
  // The same, taken out at once.
  std::vector<std::uint8_t> TakeBytes();

  bool Held(int usage) const;
  bool quitting() const { return quitting_; }

 private:
  void Send(int usage, bool make);
  void Release(int usage);

  // Room taken at the start for the keys held and the bytes of one event (Pause sends six; a
  // focus lost releases every held key): more is taken only when a run needs more.
  static constexpr std::size_t kHeldRoom = 16;
  static constexpr std::size_t kBytesRoom = 64;

  Typematic typematic_;
  std::vector<int> held_;  // in the order they went down
  std::vector<std::uint8_t> bytes_;
  std::optional<int> repeating_;
  Nanoseconds next_repeat_{};
  bool return_is_host_key_ = false;  // the Enter of Alt+Enter is ours, its release too
  bool quitting_ = false;
};

}  // namespace host
