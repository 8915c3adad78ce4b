// KeyboardEvent.code names -> USB HID usages (keyboard page): the names follow the key's
// position on a US keyboard, as the usages do.
#include "host/web/key_codes.h"

#include <array>
#include <charconv>

namespace host::web {
namespace {

struct Named {
  std::string_view code;
  int usage;
};

// Every key whose name is not a letter, a digit, a function key or a keypad digit.
constexpr std::array<Named, 53> kNamed{{
    {"Enter", 0x28},
    {"Escape", 0x29},
    {"Backspace", 0x2A},
    {"Tab", 0x2B},
    {"Space", 0x2C},
    {"Minus", 0x2D},
    {"Equal", 0x2E},
    {"BracketLeft", 0x2F},
    {"BracketRight", 0x30},
    {"Backslash", 0x31},
    {"Semicolon", 0x33},
    {"Quote", 0x34},
    {"Backquote", 0x35},
    {"Comma", 0x36},
    {"Period", 0x37},
    {"Slash", 0x38},
    {"CapsLock", 0x39},
    {"PrintScreen", 0x46},
    {"ScrollLock", 0x47},
    {"Pause", 0x48},
    {"Insert", 0x49},
    {"Home", 0x4A},
    {"PageUp", 0x4B},
    {"Delete", 0x4C},
    {"End", 0x4D},
    {"PageDown", 0x4E},
    {"ArrowRight", 0x4F},
    {"ArrowLeft", 0x50},
    {"ArrowDown", 0x51},
    {"ArrowUp", 0x52},
    {"NumLock", 0x53},
    {"NumpadDivide", 0x54},
    {"NumpadMultiply", 0x55},
    {"NumpadSubtract", 0x56},
    {"NumpadAdd", 0x57},
    {"NumpadEnter", 0x58},
    {"NumpadDecimal", 0x63},
    {"IntlBackslash", 0x64},
    {"ContextMenu", 0x65},
    {"ControlLeft", 0xE0},
    {"ShiftLeft", 0xE1},
    {"AltLeft", 0xE2},
    {"MetaLeft", 0xE3},
    {"OSLeft", 0xE3},
    {"ControlRight", 0xE4},
    {"ShiftRight", 0xE5},
    {"AltRight", 0xE6},
    {"MetaRight", 0xE7},
    {"OSRight", 0xE7},
    {"F11", 0x44},
    {"F12", 0x45},
    {"Numpad0", 0x62},
    {"Digit0", 0x27},
}};

// The number written after `prefix` in `code` (no leading zero), or -1.
int NumberAfter(std::string_view code, std::string_view prefix) {
  if (!code.starts_with(prefix) || code.size() == prefix.size() || code[prefix.size()] == '0') {
    return -1;
  }
  int n = -1;
  const char* end = code.data() + code.size();
  const auto [ptr, ec] = std::from_chars(code.data() + prefix.size(), end, n);
  return ec == std::errc{} && ptr == end ? n : -1;
}

}  // namespace

int UsageOfCode(std::string_view code) {
  for (const Named& named : kNamed) {
    if (named.code == code) return named.usage;
  }
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return 0x04 + (code[3] - 'A');
  }
  if (const int d = NumberAfter(code, "Digit"); d >= 1 && d <= 9) {
    return 0x1E + d - 1;  // Digit1..Digit9; Digit0 is named
  }
  if (const int f = NumberAfter(code, "F"); f >= 1 && f <= 10) return 0x3A + f - 1;
  if (const int k = NumberAfter(code, "Numpad"); k >= 1 && k <= 9) {
    return 0x59 + k - 1;  // Numpad1..Numpad9; Numpad0 is named
  }
  return 0;
}

}  // namespace host::web
