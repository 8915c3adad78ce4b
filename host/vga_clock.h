// The VGA's clock in mode 13h: a 25.175 MHz dot clock, 800 dots a line (blanking included) and
// 449 lines a frame, so 70.086 frames a second. Kept as whole numbers so that schedules made
// from them are exact fractions and never drift.
#pragma once

#include <cstdint>

namespace host {

inline constexpr std::uint64_t kVgaDotClockHz = 25'175'000;
inline constexpr std::uint64_t kVgaDotsPerLine = 800;
inline constexpr std::uint64_t kVgaLinesPerFrame = 449;
inline constexpr std::uint64_t kVgaDotsPerFrame = kVgaDotsPerLine * kVgaLinesPerFrame;
inline constexpr double kVgaMode13hHz =
    static_cast<double>(kVgaDotClockHz) / static_cast<double>(kVgaDotsPerFrame);

}  // namespace host
