// The frame conversion: DAC colours, nearest-neighbour widening and the row stretch.
#include "tools/record/frame.h"

#include <cstring>

namespace record {

Palette PaletteFromDac(const platform::DacTable& dac) {
  Palette palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    for (std::size_t c = 0; c < 3; ++c) {
      palette[i][c] = DacComponent(static_cast<std::uint8_t>(dac[i][c] & 0x3F));
    }
  }
  return palette;
}

std::vector<RowSource> StretchRows(int scale) {
  // In units of 1/6 of a tall row: output row j covers [5j, 5j + 5), tall row u covers
  // [6u, 6u + 6). Tall row u is source row u / scale.
  const int out_rows = kSourceHeight * scale * 6 / kBlendTotal;
  std::vector<RowSource> rows;
  rows.reserve(static_cast<std::size_t>(out_rows));
  for (int j = 0; j < out_rows; ++j) {
    const int start = kBlendTotal * j;
    const int end = start + kBlendTotal;
    const int tall = start / 6;
    const int edge = 6 * (tall + 1);
    const int first = tall / scale;
    if (end <= edge || (tall + 1) / scale == first) {
      rows.push_back({first, first, 0});
    } else {
      rows.push_back({first, first + 1, end - edge});
    }
  }
  return rows;
}

FrameScaler::FrameScaler(int scale, Aspect aspect)
    : scale_(scale),
      width_(kSourceWidth * scale),
      height_(aspect == Aspect::kFourThree ? kSourceHeight * scale * 6 / kBlendTotal
                                           : kSourceHeight * scale) {
  if (aspect == Aspect::kFourThree) {
    rows_ = StretchRows(scale);
  } else {
    for (int j = 0; j < height_; ++j) rows_.push_back({j / scale, j / scale, 0});
  }
}

void FrameScaler::Render(const std::uint8_t* indexed, const Palette& palette, std::uint8_t* out) {
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
  const RowSource* made = nullptr;  // the row last written, when the next one is the same
  const std::uint8_t* made_at = nullptr;
  for (const RowSource& row : rows_) {
    if (made != nullptr && made->first == row.first && made->second == row.second &&
        made->second_weight == row.second_weight) {
      std::memcpy(out, made_at, row_bytes);
      out += row_bytes;
      continue;
    }
    made = &row;
    made_at = out;
    const std::uint8_t* a = indexed + kSourceWidth * row.first;
    const std::uint8_t* b = indexed + kSourceWidth * row.second;
    const int wb = row.second_weight;
    const int wa = kBlendTotal - wb;
    for (int x = 0; x < kSourceWidth; ++x) {
      Rgb colour = palette[a[x]];
      if (wb != 0 && a[x] != b[x]) {
        const Rgb& other = palette[b[x]];
        for (std::size_t c = 0; c < 3; ++c) {
          colour[c] = static_cast<std::uint8_t>((colour[c] * wa + other[c] * wb + kBlendTotal / 2) /
                                                kBlendTotal);
        }
      }
      for (int k = 0; k < scale_; ++k) {
        std::memcpy(out, colour.data(), 3);
        out += 3;
      }
    }
  }
}

}  // namespace record
