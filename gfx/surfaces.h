// Mode-13h drawing library: the two surfaces, the drawing target, whole-frame copies, the
// flip to display memory, the clipped pixel plot and the block copy (overlapping regions move
// as a whole).
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr std::uint32_t kFrameBytes = 64000;
inline constexpr std::uint32_t kVirtualScreenBytes = 64003;  // the frame and three spare bytes

inline constexpr std::uint8_t kTargetDisplay = 0;
inline constexpr std::uint8_t kTargetVirtual = 1;

void SetTarget(std::uint8_t which);
void ClearTarget(std::uint8_t colour);
void Flip();
void BufferToVirtual(const std::uint8_t* buffer);
void VirtualToBuffer(std::uint8_t* buffer);
void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour);
void MoveBytes(const void* source, void* destination, std::uint16_t count);

// The library state, for reading.
std::uint8_t* DrawTarget();
bool TargetIsVirtual();
std::uint8_t* VirtualScreen();
std::uint16_t ClipMaxX();
std::uint16_t ClipMaxY();
std::uint8_t CpuClass();

// Program load: every variable of the library as it is before anything has run.
void ResetLibrary();

}  // namespace gfx
