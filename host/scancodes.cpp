// USB HID usage -> scan code set 1, one table; the grey keys carry an E0h prefix, Print Screen
// and Pause send their own sequences.
#include "host/scancodes.h"

namespace host {
namespace {

struct Entry {
  std::uint8_t code = 0;  // set-1 make code; 0: no such key
  bool grey = false;      // sent with an E0h prefix
};

constexpr int kUsages = 0xE8;

constexpr std::array<Entry, kUsages> BuildTable() {
  std::array<Entry, kUsages> t{};
  auto key = [&t](int usage, std::uint8_t code, bool grey = false) { t[usage] = {code, grey}; };
  // Letters A..Z (usages 04h..1Dh), in the order of the alphabet.
  constexpr std::uint8_t kLetters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                         0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                         0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
  for (int i = 0; i < 26; ++i) key(0x04 + i, kLetters[i]);
  // Digits 1..9, 0 (usages 1Eh..27h) are 02h..0Bh on the top row.
  for (int i = 0; i < 10; ++i) key(0x1E + i, static_cast<std::uint8_t>(0x02 + i));
  key(0x28, 0x1C);  // Enter
  key(0x29, 0x01);  // Escape
  key(0x2A, 0x0E);  // Backspace
  key(0x2B, 0x0F);  // Tab
  key(0x2C, 0x39);  // Space
  key(0x2D, 0x0C);  // - _
  key(0x2E, 0x0D);  // = +
  key(0x2F, 0x1A);  // [ {
  key(0x30, 0x1B);  // ] }
  key(0x31, 0x2B);  // backslash |
  key(0x32, 0x2B);  // non-US # ~ (the same position on 102-key boards)
  key(0x33, 0x27);  // ; :
  key(0x34, 0x28);  // ' "
  key(0x35, 0x29);  // ` ~
  key(0x36, 0x33);  // , <
  key(0x37, 0x34);  // . >
  key(0x38, 0x35);  // / ?
  key(0x39, 0x3A);  // Caps Lock
  for (int i = 0; i < 10; ++i) key(0x3A + i, static_cast<std::uint8_t>(0x3B + i));  // F1..F10
  key(0x44, 0x57);                                                                  // F11
  key(0x45, 0x58);                                                                  // F12
  key(0x47, 0x46);                                                                  // Scroll Lock
  key(0x49, 0x52, true);                                                            // Insert
  key(0x4A, 0x47, true);                                                            // Home
  key(0x4B, 0x49, true);                                                            // Page Up
  key(0x4C, 0x53, true);                                                            // Delete
  key(0x4D, 0x4F, true);                                                            // End
  key(0x4E, 0x51, true);                                                            // Page Down
  key(0x4F, 0x4D, true);                                                            // Right
  key(0x50, 0x4B, true);                                                            // Left
  key(0x51, 0x50, true);                                                            // Down
  key(0x52, 0x48, true);                                                            // Up
  key(0x53, 0x45);                                                                  // Num Lock
  key(0x54, 0x35, true);                                                            // keypad /
  key(0x55, 0x37);                                                                  // keypad *
  key(0x56, 0x4A);                                                                  // keypad -
  key(0x57, 0x4E);                                                                  // keypad +
  key(0x58, 0x1C, true);                                                            // keypad Enter
  // Keypad 1..9, 0, . (usages 59h..63h).
  constexpr std::uint8_t kKeypad[11] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D,
                                        0x47, 0x48, 0x49, 0x52, 0x53};
  for (int i = 0; i < 11; ++i) key(0x59 + i, kKeypad[i]);
  key(0x64, 0x56);        // non-US \ | (the extra key of 102-key boards)
  key(0x65, 0x5D, true);  // Menu
  key(0xE0, 0x1D);        // left Ctrl
  key(0xE1, 0x2A);        // left Shift
  key(0xE2, 0x38);        // left Alt
  key(0xE3, 0x5B, true);  // left Windows
  key(0xE4, 0x1D, true);  // right Ctrl
  key(0xE5, 0x36);        // right Shift
  key(0xE6, 0x38, true);  // right Alt
  key(0xE7, 0x5C, true);  // right Windows
  return t;
}

constexpr std::array<Entry, kUsages> kTable = BuildTable();

ScanBytes Of(std::initializer_list<std::uint8_t> bytes) {
  ScanBytes out;
  for (std::uint8_t b : bytes) out.bytes[out.size++] = b;
  return out;
}

Entry Lookup(int usage) {
  return usage >= 0 && usage < kUsages ? kTable[static_cast<std::size_t>(usage)] : Entry{};
}

}  // namespace

ScanBytes MakeBytes(int usage) {
  if (usage == kUsagePrintScreen) return Of({0xE0, 0x2A, 0xE0, 0x37});
  if (usage == kUsagePause) return Of({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
  const Entry e = Lookup(usage);
  if (e.code == 0) return {};
  return e.grey ? Of({kScanPrefixGrey, e.code}) : Of({e.code});
}

ScanBytes BreakBytes(int usage) {
  if (usage == kUsagePrintScreen) return Of({0xE0, 0xB7, 0xE0, 0xAA});
  if (usage == kUsagePause) return {};  // the whole sequence goes at the press
  const Entry e = Lookup(usage);
  if (e.code == 0) return {};
  const auto code = static_cast<std::uint8_t>(e.code | kScanBreakBit);
  return e.grey ? Of({kScanPrefixGrey, code}) : Of({code});
}

bool Repeats(int usage) {
  return usage != kUsagePause && !MakeBytes(usage).empty();
}

}  // namespace host
