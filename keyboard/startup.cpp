// Keyboard start-up: on an enhanced keyboard, ask the BIOS for a fixed repeat rate and delay.
#include "keyboard/keyboard.h"

namespace keyboard {
namespace {

constexpr std::uint8_t kTypematicSetRateDelay = 0x05;  // AL for AH=03h
// Passed as they stand: outside the ranges the service defines (delay 0..3, rate 0..31).
constexpr std::uint8_t kTypematicDelay = 0x26;
constexpr std::uint8_t kTypematicRate = 0x98;

}  // namespace

bool EnhancedKeyboard() {
  platform::Registers first;
  first.ax = static_cast<std::uint16_t>(platform::kKbdShiftFlags << 8);
  platform::Interrupt(platform::kIntBiosKeyboard, first);
  const std::uint8_t flags = first.al();

  platform::Registers second;
  second.ax = static_cast<std::uint16_t>((platform::kKbdExtShiftFlags << 8) | (flags ^ 0xFF));
  platform::Interrupt(platform::kIntBiosKeyboard, second);
  // A BIOS with the extended service answers with the same shift-state byte.
  if (second.al() != flags) return false;
  return (platform::BiosDataByte(platform::kBdaKeyboardStatus) & platform::kBdaEnhancedKeyboard) !=
         0;
}

void KeyboardStartup() {
  if (!EnhancedKeyboard()) return;
  platform::Registers r;
  r.ax = static_cast<std::uint16_t>((platform::kKbdTypematic << 8) | kTypematicSetRateDelay);
  r.bx = static_cast<std::uint16_t>((kTypematicDelay << 8) | kTypematicRate);
  platform::Interrupt(platform::kIntBiosKeyboard, r);
}

}  // namespace keyboard
