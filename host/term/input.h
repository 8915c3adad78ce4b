// What a terminal sends when keys are pressed, as the key events a keyboard would give:
// plain bytes and escape sequences become key-downs, and the key-ups a terminal never sends
// are inferred from the end of its auto-repeat (or read from the kitty keyboard protocol's
// release reports where the terminal speaks it). Answers to our own queries are kept apart.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/key_state.h"

namespace host::term {

// How long after a key's byte the terminal's auto-repeat would have sent it again; no repeat
// within that time means the key is up. A lone ESC byte is the Escape key only when nothing
// of a sequence follows it within `escape`.
struct KeyTiming {
  // X11's default repeat delay is 660 ms, most others 500 ms or less.
  Nanoseconds first_repeat = std::chrono::milliseconds(700);
  // Repeat rates are 10..40 a second; over a network the gaps vary a little.
  Nanoseconds next_repeat = std::chrono::milliseconds(150);
  Nanoseconds escape = std::chrono::milliseconds(10);
};

// An answer of the terminal to a query of ours, taken out of the key stream.
struct TerminalAnswer {
  enum class Kind : std::uint8_t {
    kCursorPosition,    // CSI row ; col R: {row, column}, from 1
    kKittyFlags,        // CSI ? flags u: {flags}
    kDeviceAttributes,  // CSI ? class ; features... c (primary device attributes; 4 = sixel)
  };
  Kind kind = Kind::kCursorPosition;
  std::vector<int> values;
  bool operator==(const TerminalAnswer&) const = default;
};

class InputDecoder {
 public:
  explicit InputDecoder(KeyTiming timing = {}) : timing_(timing) {}

  // Whether the terminal reports key releases (kitty keyboard protocol with event types, flags
  // 1|2 pushed): keys it reports by escape sequence then stay down until their release report.
  void SetKittyProtocol(bool on);
  bool kitty_protocol() const { return kitty_; }

  // Bytes read from the terminal at `now`. Complete keys become events at once; an
  // unfinished escape sequence waits for more bytes (or for Poll to settle it).
  void Feed(std::span<const std::uint8_t> bytes, Nanoseconds now);
  // Appends the events due by `now`, in order: those fed, a lone Escape whose sequence never
  // came, and the releases of keys whose repeats have stopped. Feed everything that can be
  // read before calling Poll, so that a sequence waiting in the input is not cut short.
  void Poll(Nanoseconds now, std::vector<KeyEvent>& out);
  // When Poll next has something to settle (a release or the lone-ESC wait), if anything.
  std::optional<Nanoseconds> NextDeadline() const;
  // Whether Poll at `now` would settle an escape sequence begun (a lone ESC the Escape key).
  bool SequenceDue(Nanoseconds now) const;

  // Answers to queries (cursor position, kitty flags, device attributes) seen since the last
  // call, in order, the newest of each kind only. They never become keys.
  std::vector<TerminalAnswer> TakeAnswers();

 private:
  struct Held {
    int usage = 0;
    Nanoseconds last{};                     // its last byte (press or repeat)
    std::optional<Nanoseconds> release_at;  // none: wait for the terminal's release report
    bool repeated = false;
  };
  enum class Event : std::uint8_t { kPress, kRepeat, kRelease };

  void Byte(std::uint8_t byte, Nanoseconds now);
  void Plain(std::uint8_t byte, Nanoseconds now);
  void Sequence(Nanoseconds now);  // seq_ is complete
  void SettleSequence();           // the wait for the rest of seq_ is over
  void Key(int usage, Event event, bool reported, Nanoseconds now);
  void Quit();
  void Answer(TerminalAnswer answer);
  void Ready(KeyEvent event);  // queued for Poll, within bounds
  void ReleaseDue(Nanoseconds now, bool including_now);

  KeyTiming timing_;
  bool kitty_ = false;
  std::string seq_;  // an escape sequence begun, ESC included
  Nanoseconds seq_time_{};
  std::vector<Held> held_;
  std::vector<KeyEvent> ready_;
  std::vector<TerminalAnswer> answers_;
};

// The USB HID usage of the key that types this ASCII character on a US keyboard (Shift not
// counted), 0 when none does.
int UsageOfCharacter(std::uint8_t c);

}  // namespace host::term
