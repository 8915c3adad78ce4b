// The terminal the intro plays in, taken for the run and given back exactly: raw input, the
// alternate screen, a hidden cursor and (where spoken) the kitty keyboard protocol, undone on
// every way out - a normal end, a failure, a signal, exit(). Also the terminal's size and the
// signals a terminal program gets (quit requests, window size changes).
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_state.h"
#include "host/term/input.h"
#include "host/term/size.h"

namespace host::term {

class Telnet;

// The size of the terminal on `fd` by TIOCGWINSZ (clamped), when it is a terminal that knows
// it.
std::optional<TermSize> WindowSize(int fd);

// The escape sequences written on taking and giving back the terminal.
inline constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[?25l";
inline constexpr std::string_view kPushKittyFlags = "\x1b[>3u";  // disambiguate | event types
// Cancels a sequence cut short, ends a synchronized update, resets the colours; then the
// kitty flags are popped (where pushed), the cursor shown and the normal screen restored.
inline constexpr std::string_view kLeaveStart = "\x18\x1b[?2026l\x1b[0m";
inline constexpr std::string_view kPopKittyFlags = "\x1b[<u";
inline constexpr std::string_view kLeaveScreen = "\x1b[?25h\x1b[?1049l";
// The questions: kitty flags, then primary device attributes, which every terminal answers
// (its answer ends the wait); with the size asked by a cursor report in between when needed.
inline constexpr std::string_view kAskKittyFlags = "\x1b[?u";
inline constexpr std::string_view kAskCursorAtEnd = "\x1b[999;999H\x1b[6n";
inline constexpr std::string_view kAskDeviceAttributes = "\x1b[c";

struct TakeOptions {
  int in_fd = STDIN_FILENO;
  int out_fd = STDOUT_FILENO;
  std::optional<TermSize> size_setting;  // ZORVEX_TERM_SIZE, when given
  bool ask_kitty = true;
  Nanoseconds answer_wait = std::chrono::milliseconds(300);  // for the terminal's answers
  // A telnet line: its opening is sent first, and what is read passes through it before the
  // decoder (its answers are written at once).
  Telnet* telnet = nullptr;
};

struct TakenTerminal {
  enum class SizeFrom : std::uint8_t { kWindow, kSetting, kAnswer, kDefault };
  TermSize size;
  SizeFrom size_from = SizeFrom::kDefault;
  int kitty_flags = -1;                // flags in force after our push; -1: not spoken
  std::vector<int> device_attributes;  // the answer to CSI c (4 among them: sixel); empty: none
  bool raw = false;                    // the input is a terminal, now in raw mode
};

// Takes the terminal on options.in_fd/out_fd: signal handlers (INT, TERM, HUP set the quit
// flag, a second one ends the program at once; WINCH sets the resize flag; every signal that
// would end the program gives the terminal back first, then ends it as it would have), raw mode,
// the alternate screen and hidden cursor, the kitty question (flags 1|2 pushed where spoken) and
// the size. Bytes read while waiting for answers go to `decoder` (keys typed meanwhile are kept
// there; its kitty mode is set). False, with the reason, when the terminal is already taken or
// cannot be written.
bool TakeTerminal(const TakeOptions& options, InputDecoder& decoder, TakenTerminal& taken,
                  std::string& error);
// Gives everything back as it was; the signal handlers too. Harmless when not taken.
void GiveBackTerminal();
bool TerminalTaken();
int InputFd();
int OutputFd();

// A quit signal has come (or several); which one came first (0: none).
bool QuitRequested();
int QuitSignal();
// Whether the window size changed since the last call.
bool TakeResized();

// Reads what the terminal has sent, waiting at most `timeout` for it: the number of bytes,
// 0 when nothing came (time out, or a signal to look at), -1 at the end of the input or on a
// read error.
std::ptrdiff_t ReadInput(int fd, std::span<std::uint8_t> buffer, Nanoseconds timeout);
std::ptrdiff_t ReadInput(std::span<std::uint8_t> buffer, Nanoseconds timeout);  // InputFd()

// The decoder's events due at `now` (InputDecoder::Poll), but an escape sequence whose wait is
// over is first given what `fd` has waiting: the rest of a key that a read cut short while the
// program was held up completes it, and only an ESC with nothing after it is the Escape key.
// The bytes read (0 when none was needed or waiting), -1 at the end of the input.
std::ptrdiff_t PollInput(int fd, InputDecoder& decoder, Nanoseconds now,
                         std::vector<KeyEvent>& out);

// Whether the far end of `fd` has gone: a pseudo-terminal hung up, a socket or pipe closed.
// `input_ended`: the terminal's input has ended, which on a connection that carries both ways
// (a socket, a pseudo-terminal) means the caller has gone too.
bool FarEndGone(int fd, int in_fd, bool input_ended);
// What the program writes to standard output or error, where those are the file `fd` is, is
// dropped from now on: the terminal has gone away and its lines have nowhere to go.
void DropOutputTo(int fd);

// Asks the terminal at the far end of in_fd/out_fd for its size by moving the cursor to the
// far corner and asking where it is; waits `wait` at most. Bytes read go to `decoder`.
std::optional<TermSize> AskSize(int in_fd, int out_fd, InputDecoder& decoder, Nanoseconds wait);

}  // namespace host::term
