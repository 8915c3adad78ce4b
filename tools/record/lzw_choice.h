// Choosing the indices of a GIF image's pixels so that LZW packs them best: a pixel that did
// not change may be left transparent or drawn in its own colour, and the choice that extends
// the compressor's current string is taken. The compressor is modelled as giflib runs it (the
// same string table, code widths and clears), so the choice is what giflib then writes.
#pragma once

#include <cstdint>
#include <vector>

namespace record {

// One pixel of an image: `first` is its index; a pixel that may also be drawn another way has
// that index in `second` (otherwise -1).
struct PixelChoice {
  std::int16_t first;
  std::int16_t second;
};

struct ChosenPixels {
  std::vector<std::uint8_t> indices;  // one a pixel, in the image's order
  std::uint64_t bytes = 0;            // the compressed image data, sub-block lengths included
};

// Chooses between the two ways of each pixel that has two, for an image whose colour table
// has 2^`bits_per_pixel` entries (1..8), weighing them by how far each grows the string over
// the next `lookahead` pixels. Deterministic.
constexpr int kLookahead = 48;
ChosenPixels ChoosePixels(const std::vector<PixelChoice>& pixels, int bits_per_pixel,
                          int lookahead = kLookahead);

}  // namespace record
