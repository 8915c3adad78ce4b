// The page's keys: KeyboardEvent.code names through the shared scan-code table give the bytes a
// PC keyboard sends for the key in that place; names of keys a PC keyboard lacks give nothing.
#include "host/web/key_codes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/scancodes.h"

namespace {

std::string Hex(const host::ScanBytes& bytes) {
  std::string out;
  for (std::uint8_t b : bytes) {
    char text[4];
    std::snprintf(text, sizeof text, "%s%02X", out.empty() ? "" : " ", b);
    out += text;
  }
  return out;
}

struct Case {
  const char* code;
  const char* make;  // set-1 make bytes, "" for no key
};

TEST(WebKeyCodes, CodeNamesGiveTheKeysSet1Bytes) {
  const std::vector<Case> cases = {
      {"Escape", "01"},
      {"KeyA", "1E"},
      {"KeyQ", "10"},
      {"KeyZ", "2C"},
      {"Digit1", "02"},
      {"Digit9", "0A"},
      {"Digit0", "0B"},
      {"Minus", "0C"},
      {"Backquote", "29"},
      {"Enter", "1C"},
      {"NumpadEnter", "E0 1C"},
      {"Space", "39"},
      {"F1", "3B"},
      {"F10", "44"},
      {"F11", "57"},
      {"F12", "58"},
      {"ArrowUp", "E0 48"},
      {"Numpad8", "48"},
      {"Numpad1", "4F"},
      {"Numpad0", "52"},
      {"NumpadDecimal", "53"},
      {"NumpadDivide", "E0 35"},
      {"ControlLeft", "1D"},
      {"ControlRight", "E0 1D"},
      {"AltRight", "E0 38"},
      {"MetaLeft", "E0 5B"},
      {"OSLeft", "E0 5B"},
      {"MetaRight", "E0 5C"},
      {"ContextMenu", "E0 5D"},
      {"IntlBackslash", "56"},
      {"PrintScreen", "E0 2A E0 37"},
      {"Pause", "E1 1D 45 E1 9D C5"},
      // Not keys of a PC keyboard, or not names at all.
      {"", ""},
      {"Key", ""},
      {"Keya", ""},
      {"KeyAA", ""},
      {"F0", ""},
      {"F01", ""},
      {"F13", ""},
      {"Digit", ""},
      {"Digit10", ""},
      {"Digit01", ""},
      {"Numpad10", ""},
      {"NumpadEqual", ""},
      {"Fn", ""},
      {"AudioVolumeUp", ""},
      {"escape", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(host::MakeBytes(host::web::UsageOfCode(c.code))), c.make)
        << "KeyboardEvent.code \"" << c.code << "\"";
  }
}

TEST(WebKeyCodes, ReleaseOfAGreyKeyKeepsItsPrefix) {
  EXPECT_EQ(Hex(host::BreakBytes(host::web::UsageOfCode("ArrowLeft"))), "E0 CB");
  EXPECT_EQ(Hex(host::BreakBytes(host::web::UsageOfCode("Escape"))), "81");
  EXPECT_EQ(Hex(host::BreakBytes(host::web::UsageOfCode("Pause"))), "");
}

}  // namespace
