// The few terminal byte sequences every encoder writes: numbers, UTF-8, a cursor move.
#pragma once

#include <string>

namespace host::term {

// A non-negative number in decimal.
void AppendNumber(std::string& out, int n);
void AppendUtf8(std::string& out, char32_t c);
// Cursor to a 0-based cell.
void AppendMove(std::string& out, int column, int row);

}  // namespace host::term
