// How the picture looks: the exact frames (sharp pixels) or the glass of a VGA monitor (the CRT
// look: each row scanned twice into 400 scanlines with dark gaps between them, a phosphor mask,
// the beam's spot a little wider than a pixel). The rule of which scanlines a picture of a given
// height gets is here, for every host that draws the look.
#pragma once

#include <cstdint>

#include "platform/pc.h"

namespace host {

enum class Look : std::uint8_t { kSharp, kCrt };

// The scanlines the CRT look draws in a picture this many window pixels high: 400 (each of the
// 200 rows twice, as the VGA scanned mode 13h) where a scanline gets 2.5 window rows or more,
// 200 (one a row) from 3 window rows a source row, and 0 below that: too few rows for scanlines
// to mean anything, so the picture is drawn sharp.
int CrtScanlines(int picture_height);

// Display memory through the DAC as 320 x 200 RGBA pixels (R, G, B, A bytes in memory order),
// top row first: what the CRT look's shader reads.
void FrameToRgba(const std::uint8_t* display, const platform::DacTable& dac, std::uint32_t* out);

}  // namespace host
