// The PC keyboard's side of a key event: a key's USB HID usage number (what SDL calls a
// scancode) as the scan code set 1 bytes an XT/AT keyboard controller hands to IRQ 1.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace host {

inline constexpr std::uint8_t kScanPrefixGrey = 0xE0;  // grey keys of the 101-key keyboard
inline constexpr std::uint8_t kScanPrefixPause = 0xE1;
inline constexpr std::uint8_t kScanBreakBit = 0x80;  // break code = make code | 80h

// USB HID usages (keyboard page) the host treats specially.
inline constexpr int kUsageReturn = 0x28;
inline constexpr int kUsageEscape = 0x29;
inline constexpr int kUsagePrintScreen = 0x46;
inline constexpr int kUsagePause = 0x48;
inline constexpr int kUsageF5 = 0x3E;
inline constexpr int kUsageF6 = 0x3F;
inline constexpr int kUsageLeftControl = 0xE0;
inline constexpr int kUsageRightControl = 0xE4;

// The bytes of one key event, at most six (Pause).
struct ScanBytes {
  std::array<std::uint8_t, 6> bytes{};
  std::size_t size = 0;
  const std::uint8_t* begin() const { return bytes.data(); }
  const std::uint8_t* end() const { return bytes.data() + size; }
  bool empty() const { return size == 0; }
};

// What the keyboard sends when the key with this usage goes down / comes up. Keys a PC
// keyboard does not have give nothing; Pause has no break bytes.
ScanBytes MakeBytes(int usage);
ScanBytes BreakBytes(int usage);
// Whether a held key repeats (every key but Pause).
bool Repeats(int usage);

}  // namespace host
