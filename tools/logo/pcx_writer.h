// Writes an indexed 320 x 200 picture as a version-5, 8-bit, run-length PCX file.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/logo/logo.h"

namespace logo {

// One plane; each row, padded to an even number of bytes (the header's bytes per line), is
// encoded by itself; runs are 2..63 long; a single pixel is stored as itself, so a pixel of C0h
// or more is refused (std::invalid_argument). Marker 0Ch and 768 palette bytes follow the last
// row.
std::vector<std::uint8_t> EncodePcx(const Picture& picture);

}  // namespace logo
