// The PCX loader: decodes an 8-bit run-length PCX image held in memory into the drawing target
// and loads its 256-colour palette into the DAC.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace pcx {

inline constexpr std::uint8_t kPcxDecoded = 0;
inline constexpr std::uint8_t kPcxNotPcx = 1;  // manufacturer byte is not 0Ah
// not version 5, RLE, 8 bits per pixel in one plane, or bytes per line that cannot hold a row
inline constexpr std::uint8_t kPcxUnsupported = 2;
inline constexpr std::uint8_t kPcxTruncated = 3;  // the data ended before the decode did

// The source comes with its length; the decoder never reads past it.
void SetPcxSource(const std::uint8_t* data, std::uint32_t length);
std::uint8_t ShowPcx();

const std::uint8_t* PcxSource();
std::uint32_t PcxReadIndex();
const std::array<std::uint8_t, 768>& PcxPalette();

// Program load: no source, index 0, palette all 0.
void ResetPcx();

// The intro's logo, a PCX file built into the program.
std::span<const std::uint8_t> LogoImage();

}  // namespace pcx
