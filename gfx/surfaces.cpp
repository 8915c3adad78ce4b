// Surfaces, the drawing target, whole-frame copies, the flip and the pixel plot.
#include "gfx/surfaces.h"

#include <cstring>

#include "gfx/library_state.h"
#include "platform/pc.h"

namespace gfx {
namespace detail {

LibraryState& State() {
  static LibraryState state;
  return state;
}

// The copy-width rule (a byte, a word, then doublewords; or words on a 286) only orders the
// moves: for separate regions every order gives the same bytes, and one library move gives them
// at the speed of a plain copy. Where the regions overlap the bytes move as a whole, whichever
// way round they lie, instead of repeating as a forward unit loop would.
void CopyBlock(const std::uint8_t* source, std::uint8_t* destination, std::size_t n) {
  if (n == 0) return;
  std::memmove(destination, source, n);
}

}  // namespace detail

using detail::State;

void SetTarget(std::uint8_t which) {
  auto& s = State();
  if (which == kTargetDisplay) {
    s.draw_target = platform::DisplayMemory();
    s.target_is_virtual = 0;
  } else if (which == kTargetVirtual) {
    s.draw_target = s.virtual_frame;
    s.target_is_virtual = 1;
  }
}

void ClearTarget(std::uint8_t colour) {
  // The colour repeated into every byte of the unit, stored from the frame's first byte.
  std::memset(State().draw_target, colour, kFrameBytes);
}

void Flip() {
  auto& s = State();
  if (s.target_is_virtual != 1) return;
  detail::CopyBlock(s.virtual_frame, platform::DisplayMemory(), kFrameBytes);
  platform::FrameWritten();
}

void BufferToVirtual(const std::uint8_t* buffer) {
  detail::CopyBlock(buffer, State().virtual_frame, kFrameBytes);
}

void VirtualToBuffer(std::uint8_t* buffer) {
  detail::CopyBlock(State().virtual_frame, buffer, kFrameBytes);
}

void PutPixel(std::int16_t x, std::int16_t y, std::uint8_t colour) {
  auto& s = State();
  // Unsigned comparison: a negative coordinate reads as 32,768 or more and is rejected too.
  const auto ux = static_cast<std::uint16_t>(x);
  const auto uy = static_cast<std::uint16_t>(y);
  if (ux > s.clip_max_x || uy > s.clip_max_y) return;
  s.draw_target[ux + 320u * uy] = colour;
}

void MoveBytes(const void* source, void* destination, std::uint16_t count) {
  detail::CopyBlock(static_cast<const std::uint8_t*>(source),
                    static_cast<std::uint8_t*>(destination), count);
}

std::uint8_t* DrawTarget() {
  return State().draw_target;
}
bool TargetIsVirtual() {
  return State().target_is_virtual == 1;
}
std::uint8_t* VirtualScreen() {
  return State().virtual_frame;
}
std::uint16_t ClipMaxX() {
  return State().clip_max_x;
}
std::uint16_t ClipMaxY() {
  return State().clip_max_y;
}
std::uint8_t CpuClass() {
  return State().cpu_class;
}

void ResetLibrary() {
  State() = detail::LibraryState{};
}

}  // namespace gfx
