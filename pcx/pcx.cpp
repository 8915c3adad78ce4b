// PCX decoding: version 5, run-length encoded, 8 bits per pixel in one plane, rows as long as
// the header's bytes per line, palette behind the last row.
#include "pcx/pcx.h"

#include <algorithm>

#include "gfx/surfaces.h"
#include "platform/pc.h"

namespace pcx {
namespace {

constexpr std::uint8_t kManufacturer = 0x0A;
constexpr std::uint8_t kVersion = 5;
constexpr std::uint8_t kEncodingRle = 1;
constexpr std::uint8_t kBitsPerPixel = 8;
constexpr std::uint32_t kPlanesOffset = 65;  // then the bytes per line, a word
constexpr std::uint32_t kHeaderBytes = 128;
constexpr std::uint8_t kRunCode = 0xC0;
constexpr std::uint8_t kRunCount = 0x3F;

const std::uint8_t* source = nullptr;
std::uint32_t source_length = 0;
// Wide enough that a file over 65,536 bytes never wraps back to its header.
std::uint32_t read_index = 0;
bool ran_out = false;
std::array<std::uint8_t, 768> palette{};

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

// Reads and drops header bytes up to the given offset; a short file stops it (the index no
// longer moves once the data has ended).
void SkipTo(std::uint32_t offset) {
  while (read_index < offset && !ran_out) PcxByte();
}

}  // namespace

void SetPcxSource(const std::uint8_t* data, std::uint32_t length) {
  source = data;
  source_length = length;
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
  // The window: a signed first column and row, unsigned last ones, both inclusive.
  const int x_min = static_cast<std::int16_t>(PcxWord());
  const int y_min = static_cast<std::int16_t>(PcxWord());
  const int x_max = PcxWord();
  const int y_max = PcxWord();
  SkipTo(kPlanesOffset);
  const std::uint8_t planes = PcxByte();
  const int bytes_per_line = PcxWord();
  SkipTo(kHeaderBytes);
  if (ran_out) return kPcxTruncated;
  // One plane of bytes per line that hold the window's width: anything else is not a layout
  // this decoder reads.
  const int width = x_max - x_min + 1;
  if (planes != 1 || bytes_per_line == 0 || bytes_per_line < width) return kPcxUnsupported;

  // Every row of the file is read, bytes_per_line bytes long; a pixel is drawn when it lies in
  // the window (not in the row's padding) and in the clip rectangle. The run-length codes run
  // on from row to row as the data lays them out: a run that reaches past the end of a row
  // goes on at the start of the next.
  const int clip_x = gfx::ClipMaxX();
  const int clip_y = gfx::ClipMaxY();
  int run = 0;  // pixels left in the current run
  std::uint8_t value = 0;
  for (int y = y_min; y <= y_max; ++y) {
    const bool row_drawn = y >= 0 && y <= clip_y;
    // Columns k of the row whose pixels are drawn: in the window, from x = 0 to the clip.
    const int first_drawn = std::max(0, -x_min);
    const int end_drawn = std::min(width, clip_x - x_min + 1);
    for (int k = 0; k < bytes_per_line;) {
      if (run == 0) {
        const std::uint8_t b = PcxByte();
        if (b >= kRunCode) {
          run = b & kRunCount;  // a count of 0 takes its value and gives no pixel
          value = PcxByte();
        } else {
          run = 1;
          value = b;
        }
        if (ran_out) return kPcxTruncated;
        continue;
      }
      const int n = std::min(run, bytes_per_line - k);  // the part of the run on this row
      if (row_drawn) {
        const int last = std::min(k + n, end_drawn);
        for (int j = std::max(k, first_drawn); j < last; ++j) {
          gfx::PutPixel(static_cast<std::int16_t>(x_min + j), static_cast<std::int16_t>(y), value);
        }
      }
      k += n;
      run -= n;
    }
  }
  // What is left of a run past the last row is dropped; the palette follows its code.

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
