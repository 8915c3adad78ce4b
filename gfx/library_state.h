// The drawing library's shared state, for the library's own files only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gfx::detail {

struct LibraryState {
  std::uint8_t* draw_target = nullptr;
  std::uint8_t target_is_virtual = 0;
  std::uint8_t* virtual_block = nullptr;  // the block as allocated, for VgaDone
  std::uint8_t* virtual_frame = nullptr;  // the frame's base, for drawing and copies
  std::uint16_t clip_max_x = 0;
  std::uint16_t clip_max_y = 0;
  std::uint8_t cpu_class = 0;
};

LibraryState& State();

// Copies n bytes, every block move of the library. The original moved them upward in the units
// the processor class allows (on a 286 one byte if n is odd, then words; otherwise one byte if n
// is odd, one word if n div 2 is odd, then doublewords); the bytes are the same for separate
// regions, and overlapping regions move as a whole (the source's bytes as they were).
void CopyBlock(const std::uint8_t* source, std::uint8_t* destination, std::size_t n);

}  // namespace gfx::detail
