// The USB HID usage -> set-1 table against the scan codes a PC keyboard sends.
#include "host/scancodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Copies the bytes into a std::vector, so EXPECT_EQ can compare them with an expected Bytes list
// and print both on failure.
Bytes ToVector(const ScanBytes& b) {
  return Bytes(b.begin(), b.end());
}

// Formats each byte as two uppercase hex digits and a space, so {0xE0, 0x1C} gives "E0 1C ". An
// empty sequence gives "(none)", so a key that yields nothing still shows up in the message.
std::string Hex(const Bytes& bytes) {
  std::string s;
  // Four chars hold two digits, the space and the null that snprintf writes.
  char buffer[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", b);
    s += buffer;
  }
  return s.empty() ? "(none)" : s;
}

// Each case pairs a HID usage with the bytes expected on press and on release. A one-byte break is
// the make with bit 7 set (0x1C becomes 0x9C). Grey keys repeat the E0 prefix before the released
// code. Usages with no key, including 0, 0x1000 and -1, expect empty sequences both ways.
TEST(ScanCodes, StandardSet1Codes) {
  struct Case {
    const char* key;
    int usage;
    Bytes make;
    Bytes brk;
  };
  const std::vector<Case> cases = {
      {"Escape", 0x29, {0x01}, {0x81}},
      {"1", 0x1E, {0x02}, {0x82}},
      {"0", 0x27, {0x0B}, {0x8B}},
      {"Backspace", 0x2A, {0x0E}, {0x8E}},
      {"Tab", 0x2B, {0x0F}, {0x8F}},
      {"Enter", 0x28, {0x1C}, {0x9C}},
      {"Space", 0x2C, {0x39}, {0xB9}},
      {"grave", 0x35, {0x29}, {0xA9}},
      {"slash", 0x38, {0x35}, {0xB5}},
      {"Caps Lock", 0x39, {0x3A}, {0xBA}},
      {"F1", 0x3A, {0x3B}, {0xBB}},
      {"F10", 0x43, {0x44}, {0xC4}},
      {"F11", 0x44, {0x57}, {0xD7}},
      {"F12", 0x45, {0x58}, {0xD8}},
      {"Scroll Lock", 0x47, {0x46}, {0xC6}},
      {"Num Lock", 0x53, {0x45}, {0xC5}},
      {"keypad *", 0x55, {0x37}, {0xB7}},
      {"keypad -", 0x56, {0x4A}, {0xCA}},
      {"keypad +", 0x57, {0x4E}, {0xCE}},
      {"keypad 7", 0x5F, {0x47}, {0xC7}},
      {"keypad 0", 0x62, {0x52}, {0xD2}},
      {"keypad .", 0x63, {0x53}, {0xD3}},
      {"102nd key", 0x64, {0x56}, {0xD6}},
      {"left Ctrl", 0xE0, {0x1D}, {0x9D}},
      {"left Shift", 0xE1, {0x2A}, {0xAA}},
      {"left Alt", 0xE2, {0x38}, {0xB8}},
      {"right Shift", 0xE5, {0x36}, {0xB6}},
      // The grey keys.
      {"keypad Enter", 0x58, {0xE0, 0x1C}, {0xE0, 0x9C}},
      {"right Ctrl", 0xE4, {0xE0, 0x1D}, {0xE0, 0x9D}},
      {"keypad /", 0x54, {0xE0, 0x35}, {0xE0, 0xB5}},
      {"right Alt", 0xE6, {0xE0, 0x38}, {0xE0, 0xB8}},
      {"Home", 0x4A, {0xE0, 0x47}, {0xE0, 0xC7}},
      {"Up", 0x52, {0xE0, 0x48}, {0xE0, 0xC8}},
      {"Page Up", 0x4B, {0xE0, 0x49}, {0xE0, 0xC9}},
      {"Left", 0x50, {0xE0, 0x4B}, {0xE0, 0xCB}},
      {"Right", 0x4F, {0xE0, 0x4D}, {0xE0, 0xCD}},
      {"End", 0x4D, {0xE0, 0x4F}, {0xE0, 0xCF}},
      {"Down", 0x51, {0xE0, 0x50}, {0xE0, 0xD0}},
      {"Page Down", 0x4E, {0xE0, 0x51}, {0xE0, 0xD1}},
      {"Insert", 0x49, {0xE0, 0x52}, {0xE0, 0xD2}},
      {"Delete", 0x4C, {0xE0, 0x53}, {0xE0, 0xD3}},
      {"left Windows", 0xE3, {0xE0, 0x5B}, {0xE0, 0xDB}},
      {"right Windows", 0xE7, {0xE0, 0x5C}, {0xE0, 0xDC}},
      {"Menu", 0x65, {0xE0, 0x5D}, {0xE0, 0xDD}},
      // The two keys with sequences of their own; Pause has no release.
      {"Print Screen", 0x46, {0xE0, 0x2A, 0xE0, 0x37}, {0xE0, 0xB7, 0xE0, 0xAA}},
      {"Pause", 0x48, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}},
      // Not on a PC keyboard, or not a key at all.
      {"no key", 0x00, {}, {}},
      {"Power", 0x66, {}, {}},
      {"out of range", 0x1000, {}, {}},
      {"negative", -1, {}, {}},
  };
  // Make and break are checked separately for every case, and each failure prints the bytes
  // actually produced, formatted by Hex.
  for (const Case& c : cases) {
    EXPECT_EQ(ToVector(MakeBytes(c.usage)), c.make)
        << c.key << " make: " << Hex(ToVector(MakeBytes(c.usage)));
    EXPECT_EQ(ToVector(BreakBytes(c.usage)), c.brk)
        << c.key << " break: " << Hex(ToVector(BreakBytes(c.usage)));
  }
}

TEST(ScanCodes, LetterRowsOfTheKeyboard) {
  // Set 1 numbers the keys by their place: Q..P are 10h.., A..L 1Eh.., Z..M 2Ch...
  const struct {
    const char* row;
    std::uint8_t first;
  } rows[] = {{"QWERTYUIOP", 0x10}, {"ASDFGHJKL", 0x1E}, {"ZXCVBNM", 0x2C}};
  for (const auto& r : rows) {
    for (int i = 0; r.row[i] != '\0'; ++i) {
      // HID gives the letters A..Z the usages from 0x04 on in alphabet order, so 'W' is 0x1A. As
      // the second key of the Q row it must make 0x11 and break 0x91.
      const int usage = 0x04 + (r.row[i] - 'A');
      const Bytes make{static_cast<std::uint8_t>(r.first + i)};
      // Setting bit 7 of the make code gives its break code.
      const Bytes brk{static_cast<std::uint8_t>((r.first + i) | 0x80)};
      EXPECT_EQ(ToVector(MakeBytes(usage)), make) << r.row[i];
      EXPECT_EQ(ToVector(BreakBytes(usage)), brk) << r.row[i];
    }
  }
}

// Ordinary keys repeat (0x04 and 0x52, both in the tables above). Pause does not, since its make
// has no break, and neither does 0x66, which yields no bytes.
TEST(ScanCodes, EveryKeyButPauseRepeats) {
  EXPECT_TRUE(Repeats(0x04));
  EXPECT_TRUE(Repeats(0x52));
  EXPECT_FALSE(Repeats(kUsagePause));
  EXPECT_FALSE(Repeats(0x66));
}

}  // namespace
}  // namespace host
