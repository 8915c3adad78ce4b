// How the picture reaches a terminal: pixels (kitty graphics, sixel) or symbols in some number
// of colours, taken from what chafa's terminal database knows of the terminal or forced by the
// user (ZORVEX_TERM).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace host::term {

enum class Mode : std::uint8_t {
  kKitty,      // kitty graphics protocol: the scaler's frame, changed rectangles only
  kSixel,      // sixel images of the scaler's frame, changed cell rectangles only
  kTruecolor,  // block symbols in 24-bit colour
  k256,        // block symbols in the 256-colour palette
  k16,         // block symbols in 16 colours
  k8,          // block symbols in 8 colours
  kCp437,      // a BBS door's ANSI: CP437 block and shade bytes, 16 colours (bold for bright),
               // backgrounds in 8, no UTF-8
};

// The name ZORVEX_TERM takes ("kitty", "sixel", "truecolor", "256", "16", "cp437"; "8" too).
std::optional<Mode> ParseMode(std::string_view name);
std::string_view ModeName(Mode mode);
bool IsPixelMode(Mode mode);

// The best mode chafa's terminal database finds for the terminal this environment describes
// (TERM, COLORTERM, KITTY_WINDOW_ID, ...).
Mode DetectMode(char** environment);

// The mode for a caller's terminal that names itself over telnet (TERMINAL-TYPE, any case):
// the BBS terminals' names (ansi..., syncterm, pcansi..., cp437...) take CP437; others are
// looked up as TERM would be, with pixels (which need the cell size a socket cannot tell)
// drawn as 24-bit symbols instead.
Mode ModeForTerminalType(std::string_view type);

}  // namespace host::term
