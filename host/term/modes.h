// How the picture reaches a terminal: pixels (kitty graphics, sixel) or symbols in some number
// of colours, taken from what chafa's terminal database knows of the terminal or forced by the
// user (ZORVEX_TERM).
#pragma once

#include "host/settings.h"

namespace host::term {

// The modes are the settings' (ZORVEX_TERM), where their names are.
using Mode = TermMode;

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
