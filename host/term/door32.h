// door32.sys, the drop file a BBS writes for a door: 11 lines - comm type (0 local, 1 serial,
// 2 telnet), the comm or socket handle the door inherits, the line's baud, the board's name
// and version, the user's record number, real name and alias, security level, minutes left,
// the caller's emulation (0 ASCII, 1 ANSI, 2 Avatar, 3 RIP, 4 Max Graphics) and the node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace host::term {

struct DropFile {
  enum class Comm : std::uint8_t { kLocal = 0, kSerial = 1, kTelnet = 2 };
  enum class Emulation : std::uint8_t { kAscii = 0, kAnsi = 1, kAvatar = 2, kRip = 3, kMax = 4 };
  Comm comm = Comm::kLocal;
  long handle = 0;
  long baud = 0;
  std::string board;  // BBS name and version
  std::string alias;
  int emulation = 0;  // as written; see Emulation
  long node = 0;
};

// The largest drop file read: the real ones are a few hundred bytes.
inline constexpr std::size_t kLargestDropFile = 16384;

// Reads the text of a door32.sys (lines end in CR LF or LF; lines after the 11th are not
// read). Gives nothing, and the reason in `error`, when it does not parse.
std::optional<DropFile> ParseDropFile(std::string_view text, std::string& error);
// Reads and parses the file at `path`.
std::optional<DropFile> ReadDropFile(const std::string& path, std::string& error);

// The emulation's name, for the line that tells a caller the door cannot draw for it.
std::string_view EmulationName(int emulation);

}  // namespace host::term
