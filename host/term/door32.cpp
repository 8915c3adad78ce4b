// Reading door32.sys. The file comes from the board, but what it says reaches us from the
// caller's side too (names), so every field is read with bounds and only numbers are trusted
// as numbers.
#include "host/term/door32.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

namespace host::term {
namespace {

// A door32.sys has eleven lines: the parser takes at most this many and refuses a file with fewer.
constexpr int kLines = 11;

// Only spaces and tabs are stripped; a line's trailing CR is already gone when it gets here.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// A whole number from `lowest` to `highest`, spaces around it allowed.
bool Number(std::string_view text, long lowest, long highest, long& value) {
  text = Trim(text);
  // The number must fill the whole trimmed text, so "12x" fails. An empty text fails, and so does
  // a leading '+', which from_chars does not take.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && ec == std::errc{} && end == text.data() + text.size() &&
         value >= lowest && value <= highest;
}

}  // namespace

std::optional<DropFile> ParseDropFile(std::string_view text, std::string& error) {
  std::vector<std::string_view> lines;
  // Lines split at LF, and a CR before the LF is dropped. Empty lines in the middle count, and a
  // last line with no LF counts too. Text after the eleventh line is never split. For example,
  // "0\r\n\n5" gives "0", "" and "5": three lines.
  while (lines.size() < kLines && !text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  if (lines.size() < kLines) {
    error = "has " + std::to_string(lines.size()) + " lines, not " + std::to_string(kLines);
    return std::nullopt;
  }
  struct NumberField {
    int line;
    const char* what;
    long lowest;
    long highest;
  };
  // Line 1 comm type, 2 handle, 3 baud, 5 user record, 8 security level, 9 minutes left,
  // 10 emulation, 11 node.
  static constexpr NumberField kNumbers[] = {{1, "comm type", 0, 2},
                                             {2, "comm handle", 0, INT_MAX},
                                             {3, "baud", 0, LONG_MAX},
                                             {5, "user record", 0, LONG_MAX},
                                             {8, "security level", 0, LONG_MAX},
                                             {9, "minutes left", LONG_MIN, LONG_MAX},
                                             {10, "emulation", 0, 255},
                                             {11, "node", 0, LONG_MAX}};
  // Indexed by line number, so index 0 is unused. Lines that are not numbers (4, 6 and 7) keep 0
  // here.
  long values[kLines + 1] = {};
  for (const NumberField& field : kNumbers) {
    if (!Number(lines[static_cast<std::size_t>(field.line - 1)], field.lowest, field.highest,
                values[field.line])) {
      error = "line " + std::to_string(field.line) + " (" + field.what + ") is not a number from " +
              std::to_string(field.lowest) + " to " + std::to_string(field.highest);
      return std::nullopt;
    }
  }
  DropFile drop;
  // The range 0..2 checked above means this cast always gives one of Comm's enumerators.
  drop.comm = static_cast<DropFile::Comm>(values[1]);
  drop.handle = values[2];
  drop.baud = values[3];
  drop.board = std::string(lines[3]);
  drop.alias = std::string(lines[6]);
  // Kept as any value from 0 to 255, not only Emulation's five, so EmulationName can report an
  // unknown one.
  drop.emulation = static_cast<int>(values[10]);
  drop.node = values[11];
  return drop;
}

std::optional<DropFile> ReadDropFile(const std::string& path, std::string& error) {
  // O_NONBLOCK keeps open from waiting on a FIFO with no writer, and the fstat check then rejects
  // it. O_NOCTTY stops a terminal path from becoming the controlling terminal.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::string text;
  bool read_ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!read_ok) {
    error = "not a file";
  } else {
    char buffer[4096];
    // Reads in 4096-byte chunks and retries after EINTR. It stops once the text passes
    // kLargestDropFile, so at most that plus one chunk is held.
    for (;;) {
      const ssize_t n = read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = std::strerror(errno);
        read_ok = false;
        break;
      }
      if (n == 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      if (text.size() > kLargestDropFile) {
        error = "larger than " + std::to_string(kLargestDropFile) + " bytes";
        read_ok = false;
        break;
      }
    }
  }
  // Closed on every path once open has succeeded, before the verdict is returned.
  close(fd);
  if (!read_ok) return std::nullopt;
  return ParseDropFile(text, error);
}

// Any number outside 0..4 is named "unknown".
std::string_view EmulationName(int emulation) {
  switch (emulation) {
    case 0:
      return "ASCII";
    case 1:
      return "ANSI";
    case 2:
      return "Avatar";
    case 3:
      return "RIP";
    case 4:
      return "Max Graphics";
    default:
      return "unknown";
  }
}

}  // namespace host::term
