// The intro's main procedure: checks, buffers, video, backdrop, the page cycle, shutdown.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace intro {

inline constexpr std::uint32_t kMinFreeBlock = 196608;  // 3 x 65,536: every block the run takes
inline constexpr std::uint32_t kFrameBufferBytes = 64000;
inline constexpr std::uint32_t kUnderSpriteBytes = 4096;

inline constexpr std::string_view kCpuMessage =
    "*ERROR* At least a 386+ cpu required to run this intro";
inline constexpr std::string_view kMemoryMessage =
    "*ERROR* At least a 128kb required to run this intro";
inline constexpr std::string_view kCreditLine = "ZORVEX BBs intro by NoVaRiX";

void RunIntro();

// The driver's buffers while the run holds them (nullptr otherwise).
std::uint8_t* Backdrop();
std::uint8_t* WorkFrame();
std::uint8_t* UnderSprite();
std::uint8_t PageNumber();

// Frames shown while each page was written, in the order the pages ran.
const std::vector<std::uint64_t>& PageFrames();

// Program load: every module's variables as they are before the program has run.
void LoadProgram();

}  // namespace intro
