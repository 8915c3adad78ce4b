// libFuzzer target: arbitrary bytes as a door32.sys. What parses keeps to the fields' ranges.
#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/term/door32.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const auto drop =
      host::term::ParseDropFile(std::string_view(reinterpret_cast<const char*>(data), size), error);
  // A failed parse must always say why: an empty error traps.
  if (!drop) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  // comm is read as an int so that a value outside 0..2 is caught; handle must fit an int, baud
  // can't be negative, emulation must be 0..255 with a name, and board and alias can't be longer
  // than the input.
  const auto comm = static_cast<int>(drop->comm);
  if (comm < 0 || comm > 2 || drop->handle < 0 || drop->handle > INT_MAX || drop->baud < 0 ||
      drop->emulation < 0 || drop->emulation > 255 ||
      host::term::EmulationName(drop->emulation).empty() || drop->board.size() > size ||
      drop->alias.size() > size) {
    __builtin_trap();
  }
  return 0;
}
