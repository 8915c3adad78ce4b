// The PCX encoder for the logo: header, run-length rows, marker and 256-colour palette.
#include "tools/logo/pcx_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

namespace logo {
namespace {

constexpr std::uint8_t kRunCode = 0xC0;
constexpr int kLongestRun = 63;
constexpr std::uint8_t kPaletteMarker = 0x0C;
constexpr std::size_t kHeaderBytes = 128;
// Each row is stored in a whole number of 16-bit words, as PCX writers store it: the width
// rounded up to an even count, a row of odd width padded with colour 0. The sign's width is
// even, so its rows carry no pad and a decoder that reads exactly the width reads them alike.
constexpr int kBytesPerLine = (kWidth + 1) / 2 * 2;
static_assert(kBytesPerLine >= kWidth && kBytesPerLine % 2 == 0);

void PutWord(std::vector<std::uint8_t>& out, std::size_t offset, std::uint16_t value) {
  out[offset] = static_cast<std::uint8_t>(value & 0xFF);
  out[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::vector<std::uint8_t> Header(const Picture& picture) {
  std::vector<std::uint8_t> header(kHeaderBytes, 0);
  header[0] = 0x0A;  // manufacturer
  header[1] = 5;     // version: 3.0 with a 256-colour palette
  header[2] = 1;     // run-length encoding
  header[3] = 8;     // bits per pixel
  PutWord(header, 4, 0);
  PutWord(header, 6, 0);
  PutWord(header, 8, kWidth - 1);
  PutWord(header, 10, kHeight - 1);
  PutWord(header, 12, kWidth);   // horizontal resolution
  PutWord(header, 14, kHeight);  // vertical resolution
  for (std::size_t i = 0; i < picture.header_palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) header[16 + 3 * i + c] = picture.header_palette[i][c];
  }
  header[64] = 0;                      // reserved
  header[65] = 1;                      // planes
  PutWord(header, 66, kBytesPerLine);  // bytes per line
  PutWord(header, 68, 0);              // palette type
  PutWord(header, 70, 0);              // screen size
  PutWord(header, 72, 0);
  return header;  // 74..127: filler, zero
}

void EncodeRow(const std::uint8_t* pixels, std::vector<std::uint8_t>& out, int y) {
  std::array<std::uint8_t, kBytesPerLine> row{};  // the pad, if any, stays colour 0
  std::copy(pixels, pixels + kWidth, row.begin());
  int x = 0;
  while (x < kBytesPerLine) {
    const std::uint8_t value = row[x];
    int length = 1;
    while (x + length < kBytesPerLine && length < kLongestRun && row[x + length] == value) {
      ++length;
    }
    if (length == 1) {
      if (value >= kRunCode) {
        throw std::invalid_argument("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                    ") is " + std::to_string(value) +
                                    "; values of C0h and more would need a run of 1");
      }
      out.push_back(value);
    } else {
      out.push_back(static_cast<std::uint8_t>(kRunCode | length));
      out.push_back(value);
    }
    x += length;
  }
}

}  // namespace

std::vector<std::uint8_t> EncodePcx(const Picture& picture) {
  if (picture.pixels.size() != static_cast<std::size_t>(kWidth) * kHeight) {
    throw std::invalid_argument("the picture is not 320 x 200 pixels");
  }
  std::vector<std::uint8_t> out = Header(picture);
  for (int y = 0; y < kHeight; ++y) EncodeRow(&picture.pixels[y * kWidth], out, y);
  out.push_back(kPaletteMarker);
  for (const Rgb& entry : picture.palette) out.insert(out.end(), entry.begin(), entry.end());
  return out;
}

}  // namespace logo
