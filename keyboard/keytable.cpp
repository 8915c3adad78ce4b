// Keyboard interrupt handler (vector 9): reads the controller and keeps KeyDown.
#include <cstring>

#include "keyboard/keyboard.h"

namespace keyboard {

volatile std::uint8_t KeyDown[128] = {};

namespace {

volatile std::uint8_t last_scan_code = 0;
platform::InterruptHandler saved_keyboard_vector = nullptr;

}  // namespace

std::uint8_t LastScanCode() {
  return last_scan_code;
}
platform::InterruptHandler SavedKeyboardVector() {
  return saved_keyboard_vector;
}

void KeyboardHandler() {
  last_scan_code = platform::PortIn(platform::kPortKeyboardData);
  // Acknowledge pulse to the keyboard interface: bit 7 of port 61h up, then back.
  const std::uint8_t control = platform::PortIn(platform::kPortSystemControl);
  platform::PortOut(platform::kPortSystemControl, control | platform::kKeyboardAckBit);
  platform::PortOut(platform::kPortSystemControl, control);
  platform::PortOut(platform::kPortPicCommand, platform::kPicEndOfInterrupt);
  // Bit 7 alone decides: prefix and reply bytes (E0h, E1h, FAh) clear entries like breaks.
  const std::uint8_t code = last_scan_code;
  if (code < 0x80) {
    KeyDown[code] = 1;
  } else {
    KeyDown[code & 0x7F] = 0;
  }
  // The previous handler is never called: no key reaches the BIOS buffer while we run.
}

void InstallKeyboard() {
  platform::Registers get;
  get.ax = static_cast<std::uint16_t>((platform::kDosGetVector << 8) | platform::kIntKeyboard);
  platform::Interrupt(platform::kIntDos, get);
  saved_keyboard_vector = get.vector;

  platform::Registers set;
  set.ax = static_cast<std::uint16_t>((platform::kDosSetVector << 8) | platform::kIntKeyboard);
  set.vector = KeyboardHandler;
  platform::Interrupt(platform::kIntDos, set);
}

void RemoveKeyboard() {
  platform::Registers set;
  set.ax = static_cast<std::uint16_t>((platform::kDosSetVector << 8) | platform::kIntKeyboard);
  set.vector = saved_keyboard_vector;
  platform::Interrupt(platform::kIntDos, set);
}

void ResetKeyboard() {
  for (auto& entry : KeyDown) entry = 0;
  last_scan_code = 0;
  saved_keyboard_vector = nullptr;
}

}  // namespace keyboard
