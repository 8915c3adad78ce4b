// PCX decoding: version 5, run-length encoded, 8 bits per pixel, palette behind the last row.
#include "pcx/pcx.h"

#include "gfx/surfaces.h"
#include "platform/pc.h"

namespace pcx {
namespace {

constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kEncodingRle = 1;
constexpr std::uint8_t kBitsPerPixel = 8;
constexpr std::uint32_t kHeaderBytes = 128;
constexpr std::uint8_t kRunCode = 0xC0;
constexpr std::uint8_t kRunCount = 0x3F;

const std::uint8_t* source = nullptr;
std::uint32_t source_length = 0;
// Wide enough that a file over 65,536 bytes never wraps back to its header.
std::uint32_t read_index = 0;
bool ran_out = false;
std::array<std::uint8_t, 768> palette{};

}  // namespace

void SetPcxSource(const std::uint8_t* data, std::uint32_t length) {
  source = data;
  source_length = length;
}

std::uint8_t PcxByte() {
  if (read_index >= source_length) {
    ran_out = true;  // nothing is read past the end; the decode stops at its next test
    return 0;
  }
  return source[read_index++];
}

std::uint16_t PcxWord() {
  const std::uint8_t low = PcxByte();
  const std::uint8_t high = PcxByte();
  return static_cast<std::uint16_t>(low | (high << 8));
}

std::uint8_t ShowPcx() {
  read_index = 0;
  ran_out = false;
  const std::uint8_t manufacturer = PcxByte();
  const std::uint8_t version = PcxByte();
  const std::uint8_t encoding = PcxByte();
  const std::uint8_t bits = PcxByte();
  // A first byte that is there and wrong says "not a PCX file" however short the data is.
  if (source_length > 0 && manufacturer != kManufacturer) return kPcxNotPcx;
  if (ran_out) return kPcxTruncated;
  if (version != kVersion || encoding != kEncodingRle || bits != kBitsPerPixel) {
    return kPcxUnsupported;
  }
  const auto x_min = static_cast<std::int16_t>(PcxWord());
  const auto y_min = static_cast<std::int16_t>(PcxWord());
  std::uint16_t x_max = PcxWord();
  std::uint16_t y_max = PcxWord();
  // The window's far edges are limited to the clip rectangle, as unsigned values; its near
  // edges are not.
  if (x_max > gfx::ClipMaxX()) x_max = gfx::ClipMaxX();
  if (y_max > gfx::ClipMaxY()) y_max = gfx::ClipMaxY();
  // The rest of the header is skipped by reading it; a short file stops the loop (the index
  // no longer moves once the data has ended).
  while (read_index < kHeaderBytes && !ran_out) PcxByte();
  if (ran_out) return kPcxTruncated;

  // Signed counters against unsigned limits, compared as exact integers.
  for (std::int16_t y = y_min; y <= static_cast<int>(y_max); ++y) {
    std::int16_t x = x_min;
    while (x <= static_cast<int>(x_max)) {
      const std::uint8_t b = PcxByte();
      if (ran_out) return kPcxTruncated;
      if (b >= kRunCode) {
        const int count = b & kRunCount;
        const std::uint8_t value = PcxByte();
        if (ran_out) return kPcxTruncated;
        // A run is never cut at the window's edge: it finishes on the same row.
        for (int i = 0; i < count; ++i) {
          gfx::PutPixel(x, y, value);
          x = static_cast<std::int16_t>(x + 1);
        }
      } else {
        gfx::PutPixel(x, y, b);
        x = static_cast<std::int16_t>(x + 1);
      }
    }
  }

  PcxByte();  // the palette marker, read and never compared
  std::array<std::uint8_t, 768> loaded{};
  for (auto& component : loaded) component = static_cast<std::uint8_t>(PcxByte() >> 2);
  if (ran_out) return kPcxTruncated;
  palette = loaded;

  platform::Registers r;
  r.ax = static_cast<std::uint16_t>((platform::kVideoPalette << 8) |
                                    platform::kVideoPaletteLoadDacBlock);
  r.bx = 0;
  r.cx = 0x0100;
  r.far_data = palette.data();  // ES:DX
  platform::Interrupt(platform::kIntVideo, r);
  return kPcxDecoded;
}

const std::uint8_t* PcxSource() {
  return source;
}
std::uint32_t PcxReadIndex() {
  return read_index;
}
const std::array<std::uint8_t, 768>& PcxPalette() {
  return palette;
}

void ResetPcx() {
  source = nullptr;
  source_length = 0;
  read_index = 0;
  ran_out = false;
  palette.fill(0);
}

}  // namespace pcx
