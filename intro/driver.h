// The intro's main procedure: checks, buffers, video, backdrop, the page cycle, shutdown.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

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

// The scene made ready for the page cycle, as RunIntro makes it once the keyboard handler is in:
// mode 13h (VgaInit, which may refuse and end the program), the orbit tables, the logo decoded
// into the off-screen frame, the ROM font, the backdrop composed into `backdrop` (64,000 bytes)
// and shown by the first Flip, and the ball's shades. Tests and benchmarks that animate single
// pages call it with a buffer of their own.
void PrepareScene(std::uint8_t* backdrop);

// The driver's buffers while the run holds them (nullptr otherwise).
std::uint8_t* Backdrop();
std::uint8_t* WorkFrame();
std::uint8_t* UnderSprite();
// The stored page the cycle is writing, 1..7, and after the cycle the last one it wrote
// (0 before the first page).
std::uint8_t PageNumber();

// Told after each page of the cycle: the page and the frames shown while it was written. The
// driver keeps no count of its own; whoever wants them (the statistics, a test) attaches one.
// None at program start; LoadProgram leaves it as it is.
using PageObserver = std::function<void(std::uint8_t page, std::uint64_t frames)>;
void SetPageObserver(PageObserver observer);

// The frames that `cycles` whole page cycles show when no key stops them, counted from the
// program's first flip (the backdrop) on: pure arithmetic over the stored pages' letters,
// nothing is drawn. The program's orbit tables are not touched.
std::uint64_t FramesForCycles(std::uint64_t cycles);

// Program load: every module's variables as they are before the program has run.
void LoadProgram();

}  // namespace intro
