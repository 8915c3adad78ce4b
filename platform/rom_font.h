// The stand-in for the video BIOS's 8x8 graphics character table (code page 437).
#pragma once

#include <array>
#include <cstdint>

namespace platform {

extern const std::array<std::uint8_t, 2048> kRomFont8x8;

}  // namespace platform
