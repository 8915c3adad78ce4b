// The key-state table kept by our own keyboard interrupt handler, and the keyboard start-up
// that asks an enhanced keyboard for a fixed repeat rate.
#pragma once

#include <array>
#include <cstdint>

#include "platform/pc.h"

namespace keyboard {

inline constexpr std::uint8_t kScanEscape = 0x01;

// 1 while the key with that set-1 scan code is down. Only the handler writes it.
extern volatile std::uint8_t KeyDown[128];
std::uint8_t LastScanCode();
platform::InterruptHandler SavedKeyboardVector();

void KeyboardHandler();
void InstallKeyboard();
void RemoveKeyboard();

bool EnhancedKeyboard();
void KeyboardStartup();

// Program load: the table and the handler's state as they are before anything has run.
void ResetKeyboard();

}  // namespace keyboard
