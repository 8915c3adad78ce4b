// Reading a key script: "FRAME:HEX[ HEX...]" items separated by commas.
#include "host/key_script.h"

#include <algorithm>
#include <charconv>

namespace host {

namespace {

// The bytes a script names, counted before it is read, so that the keys take no more room than
// they need: a space-separated word after each colon.
std::size_t CountScriptBytes(std::string_view text) {
  std::size_t count = 0;
  bool in_bytes = false;
  char previous = ' ';
  for (const char c : text) {
    if (c == ',') in_bytes = false;
    if (in_bytes && c != ' ' && (previous == ' ' || previous == ':')) ++count;
    if (c == ':') in_bytes = true;
    previous = c;
  }
  return count;
}

}  // namespace

bool ParseKeyScript(std::string_view text, std::vector<ScriptedKey>& keys, std::string& error) {
  keys.clear();
  keys.reserve(CountScriptBytes(text));
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find(',', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(pos, end - pos);
    pos = end + 1;
    if (item.empty()) continue;
    const std::size_t colon = item.find(':');
    std::uint64_t frame = 0;
    const auto [end_of_frame, frame_error] = std::from_chars(
        item.data(), item.data() + (colon == std::string_view::npos ? 0 : colon), frame);
    if (frame_error == std::errc::result_out_of_range) {
      error = "key script item \"" + std::string(item) + "\" has a frame number out of range";
      return false;
    }
    // An empty frame number (":01") is no frame number.
    if (colon == std::string_view::npos || frame_error != std::errc{} ||
        end_of_frame != item.data() + colon) {
      error = "key script item \"" + std::string(item) + "\" is not FRAME:HEX";
      return false;
    }
    std::string_view bytes = item.substr(colon + 1);
    bool any = false;
    while (!bytes.empty()) {
      while (!bytes.empty() && bytes.front() == ' ') bytes.remove_prefix(1);
      if (bytes.empty()) break;
      unsigned value = 0;
      auto [ptr, ec] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), value, 16);
      const auto used = static_cast<std::size_t>(ptr - bytes.data());
      if (ec != std::errc{} || value > 0xFF || (used < bytes.size() && bytes[used] != ' ')) {
        error = "key script item \"" + std::string(item) + "\" has a byte that is not hex 00..FF";
        return false;
      }
      keys.push_back({frame, static_cast<std::uint8_t>(value)});
      bytes.remove_prefix(used);
      any = true;
    }
    if (!any) {
      error = "key script item \"" + std::string(item) + "\" has no byte";
      return false;
    }
  }
  // A script written in frame order (the usual case) needs no sort and its buffer.
  const auto by_frame = [](const ScriptedKey& a, const ScriptedKey& b) {
    return a.frame < b.frame;
  };
  if (!std::is_sorted(keys.begin(), keys.end(), by_frame)) {
    std::stable_sort(keys.begin(), keys.end(), by_frame);
  }
  return true;
}

}  // namespace host
