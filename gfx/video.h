// Video start-up and shutdown, and the machine checks: processor class and VGA presence.
#pragma once

#include <cstdint>

namespace gfx {

// Processor classes as DetectCpu reports them.
inline constexpr std::uint8_t kCpu8086 = 0;
inline constexpr std::uint8_t kCpu8088 = 1;
inline constexpr std::uint8_t kCpuV20 = 2;
inline constexpr std::uint8_t kCpuV30 = 3;
inline constexpr std::uint8_t kCpu80186 = 4;
inline constexpr std::uint8_t kCpu80188 = 5;
inline constexpr std::uint8_t kCpu80286 = 6;
inline constexpr std::uint8_t kCpu80386 = 7;
inline constexpr std::uint8_t kCpu80486 = 8;
inline constexpr std::uint8_t kCpu80586 = 9;

inline constexpr std::uint8_t kCpuNotProbed = 0xFF;

std::uint8_t DetectCpu();  // probes once, then answers from its cache
bool IsVga();
void VgaInit();  // mode 13h and the library ready, or ends the program
void VgaDone();
void LibraryStartup();  // the library's start-up step: nothing to do

std::uint8_t SavedVideoMode();

// Program load: the cache back to "not probed", the saved mode to 0.
void ResetVideo();

}  // namespace gfx
