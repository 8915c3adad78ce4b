// Text on a raw line: a socket or a pipe has no terminal driver to turn the program's LF into
// CR LF, so a caller's screen would show its lines stair-stepped. The line ends are made here,
// and on a telnet line the bytes are escaped as well.
#pragma once

#include <string>
#include <string_view>

namespace host::term {

// Appends `text` to `out` with every LF that no CR stands before as CR LF. `last` is the byte
// before `text` (0 at the start) and is left as its last byte, so that text cut anywhere
// comes out the same.
void AppendCrLf(std::string_view text, char& last, std::string& out);

// From here on, what the program writes to standard output goes out with CR LF line ends, and
// escaped for telnet when `telnet` is set. For an output that is not a terminal; does nothing
// when called again.
void UseRawLineForStandardOutput(bool telnet);

}  // namespace host::term
