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

namespace {

constexpr std::uint8_t kCpu80286 = 6;

bool Overlap(const std::uint8_t* a, const std::uint8_t* b, std::size_t n) {
  return a < b + n && b < a + n;
}

// One move unit after another, lowest address first. Where the regions overlap with the
// destination above the source this repeats bytes instead of moving them, as the original did.
template <typename Unit>
void MoveUnits(const std::uint8_t*& source, std::uint8_t*& destination, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    Unit unit;
    std::memcpy(&unit, source, sizeof unit);
    std::memcpy(destination, &unit, sizeof unit);
    source += sizeof unit;
    destination += sizeof unit;
  }
}

}  // namespace

void CopyBlock(const std::uint8_t* source, std::uint8_t* destination, std::size_t n) {
  if (n & 1) MoveUnits<std::uint8_t>(source, destination, 1);
  std::size_t words = n / 2;
  if (State().cpu_class != kCpu80286) {
    if (words & 1) MoveUnits<std::uint16_t>(source, destination, 1);
    const std::size_t dwords = n / 4;
    if (!Overlap(source, destination, dwords * 4)) {
      // Separate regions: the same bytes as the doubleword loop, in one library copy.
      std::memcpy(destination, source, dwords * 4);
    } else {
      MoveUnits<std::uint32_t>(source, destination, dwords);
    }
    return;
  }
  if (!Overlap(source, destination, words * 2)) {
    std::memcpy(destination, source, words * 2);
  } else {
    MoveUnits<std::uint16_t>(source, destination, words);
  }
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
