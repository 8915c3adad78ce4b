// Numbers, UTF-8 and cursor moves as terminal bytes.
#include "host/term/escapes.h"

namespace host::term {

// Digits are written backwards from the end of the buffer. The do-while makes 0 give "0", and 305
// fills in '5', '0', '3'.
void AppendNumber(std::string& out, int n) {
  char buffer[12];
  char* end = buffer + sizeof buffer;
  char* p = end;
  unsigned v = static_cast<unsigned>(n);
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(p, end);
}

// The code point's range picks one to four bytes. For example, U+2588 (below 0x10000) becomes E2
// 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The cursor-position sequence takes a 1-based row first, so column 0, row 0 gives ESC[1;1H.
void AppendMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

}  // namespace host::term
