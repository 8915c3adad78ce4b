// The scripted keyboard of a run without a display: set-1 bytes keyed by the frame they are due
// at, as ZORVEX_KEYS gives them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct ScriptedKey {
  std::uint64_t frame;  // delivered once this many frames have been shown (0 and 1: the first)
  std::uint8_t byte;    // a set-1 byte as the keyboard sends it
};

// "FRAME:HEX[ HEX...]" items separated by commas, e.g. "0:01" (Escape down from the first
// frame) or "300:01,302:81". Gives an error text for anything it cannot read.
bool ParseKeyScript(std::string_view text, std::vector<ScriptedKey>& keys, std::string& error);

}  // namespace host
