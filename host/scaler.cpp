// Display memory through the DAC into window pixels: sharp blocks, one blended column or row
// where a source edge falls inside a window pixel, and only the changed part redone.
#include "host/scaler.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// For each source pixel i: lo[i], the first window pixel whose sample touches a source pixel at
// or after i, and hi[i], the last whose sample touches one at or before i. Samples never go
// back, so the window pixels that show any of the source pixels a..b are lo[a]..hi[b]; none
// (lo[a] > hi[b]) when a smaller picture skips them all.
void Coverage(const std::vector<AxisSample>& samples, int sources, std::vector<int>& lo,
              std::vector<int>& hi) {
  const int count = static_cast<int>(samples.size());
  lo.assign(static_cast<std::size_t>(sources), count);
  hi.assign(static_cast<std::size_t>(sources), -1);
  int next = 0;  // the first source pixel whose lo is still open
  for (int j = 0; j < count; ++j) {
    const AxisSample s = samples[static_cast<std::size_t>(j)];
    const int last = std::min(s.weight != 0 ? s.first + 1 : s.first, sources - 1);
    for (; next <= last; ++next) lo[static_cast<std::size_t>(next)] = j;
  }
  next = sources - 1;  // the last source pixel whose hi is still open
  for (int j = count - 1; j >= 0; --j) {
    const int first = samples[static_cast<std::size_t>(j)].first;
    for (; next >= first; --next) hi[static_cast<std::size_t>(next)] = j;
  }
}

}  // namespace

std::uint32_t BlendPixels(std::uint32_t a, std::uint32_t b, unsigned weight) {
  const std::uint32_t w = weight;
  const std::uint32_t v = kBlendOne - w;
  const std::uint32_t even = (((a & 0x00FF00FFu) * v + (b & 0x00FF00FFu) * w) >> 8) & 0x00FF00FFu;
  const std::uint32_t odd =
      (((a >> 8) & 0x00FF00FFu) * v + ((b >> 8) & 0x00FF00FFu) * w) & 0xFF00FF00u;
  return even | odd;
}

void Scaler::SetTarget(std::uint32_t* pixels, int pitch, const Geometry& geometry,
                       PixelLayout layout) {
  pixels_ = pixels;
  pitch_ = pitch / 4;
  geometry_ = geometry;
  layout_ = layout;
  Coverage(geometry_.columns, kScreenWidth, column_lo_, column_hi_);
  line_a_.assign(geometry_.columns.size(), 0);
  line_b_.assign(geometry_.columns.size(), 0);
  have_palette_ = false;
  full_ = true;
}

void Scaler::BuildPalette(const platform::DacTable& dac) {
  for (std::size_t i = 0; i < palette_.size(); ++i) {
    palette_[i] = layout_.always |
                  static_cast<std::uint32_t>(DacTo8Bit(dac[i][0])) << layout_.red_shift |
                  static_cast<std::uint32_t>(DacTo8Bit(dac[i][1])) << layout_.green_shift |
                  static_cast<std::uint32_t>(DacTo8Bit(dac[i][2])) << layout_.blue_shift;
  }
}

void Scaler::ScaleLine(const std::uint8_t* source_row, int c0, int c1, std::uint32_t* out) const {
  for (int j = c0; j <= c1; ++j) {
    const AxisSample s = geometry_.columns[static_cast<std::size_t>(j)];
    const std::uint32_t a = palette_[source_row[s.first]];
    out[j] = s.weight == 0 ? a : BlendPixels(a, palette_[source_row[s.first + 1]], s.weight);
  }
}

void Scaler::ClearWindow() {
  for (int y = 0; y < geometry_.window.height; ++y) {
    std::fill_n(pixels_ + static_cast<std::ptrdiff_t>(y) * pitch_, geometry_.window.width,
                layout_.always);
  }
}

const std::vector<Rect>& Scaler::Update(const std::uint8_t* display,
                                        const platform::DacTable& dac) {
  rects_.clear();
  const Rect& picture = geometry_.picture;
  if (pixels_ == nullptr || picture.width <= 0 || picture.height <= 0) return rects_;
  if (!have_palette_ || dac != dac_) {
    // A changed DAC entry may recolour pixels anywhere.
    BuildPalette(dac);
    dac_ = dac;
    have_palette_ = true;
    full_ = true;
  }

  // Which source rows changed, and between which columns.
  bool any = full_;
  for (int y = 0; y < kScreenHeight; ++y) {
    const std::uint8_t* now = display + y * kScreenWidth;
    std::uint8_t* was = shown_.data() + y * kScreenWidth;
    Span& span = changed_[static_cast<std::size_t>(y)];
    if (full_) {
      span = {0, kScreenWidth - 1};
    } else if (std::memcmp(now, was, kScreenWidth) == 0) {
      span = {};
      continue;
    } else {
      int lo = 0;
      while (now[lo] == was[lo]) ++lo;
      int hi = kScreenWidth - 1;
      while (now[hi] == was[hi]) --hi;
      span = {lo, hi};
      any = true;
    }
    std::memcpy(was, now, kScreenWidth);
  }
  if (!any) return rects_;
  if (full_) ClearWindow();

  // Window rows in runs: each run of consecutive rows whose sources changed becomes one
  // rectangle spanning the columns any of them needs.
  int run_start = -1;
  int run_c0 = 0;
  int run_c1 = -1;
  int cached_row = -1;  // the source row in line_a_
  auto flush = [&](int end) {
    if (run_start < 0) return;
    rects_.push_back(
        {picture.x + run_c0, picture.y + run_start, run_c1 - run_c0 + 1, end - run_start});
    run_start = -1;
  };
  // First pass: find the runs and their column spans; second: draw them.
  for (int r = 0; r < picture.height; ++r) {
    const AxisSample s = geometry_.rows[static_cast<std::size_t>(r)];
    Span span = changed_[s.first];
    if (s.weight != 0) {
      const Span& next = changed_[static_cast<std::size_t>(s.first + 1)];
      if (next.lo <= next.hi) {
        span = span.lo <= span.hi ? Span{std::min(span.lo, next.lo), std::max(span.hi, next.hi)}
                                  : next;
      }
    }
    if (span.lo > span.hi) {
      flush(r);
      continue;
    }
    const int c0 = column_lo_[static_cast<std::size_t>(span.lo)];
    const int c1 = column_hi_[static_cast<std::size_t>(span.hi)];
    if (c0 > c1) {
      // A picture narrower than the source skips these columns: nothing of them is shown.
      flush(r);
      continue;
    }
    if (run_start < 0) {
      run_start = r;
      run_c0 = c0;
      run_c1 = c1;
    } else {
      run_c0 = std::min(run_c0, c0);
      run_c1 = std::max(run_c1, c1);
    }
  }
  flush(picture.height);

  for (const Rect& rect : rects_) {
    const int c0 = rect.x - picture.x;
    const int c1 = c0 + rect.width - 1;
    cached_row = -1;
    for (int r = rect.y - picture.y; r < rect.y - picture.y + rect.height; ++r) {
      const AxisSample s = geometry_.rows[static_cast<std::size_t>(r)];
      std::uint32_t* out =
          pixels_ + static_cast<std::ptrdiff_t>(picture.y + r) * pitch_ + picture.x;
      if (cached_row != s.first) {
        ScaleLine(display + s.first * kScreenWidth, c0, c1, line_a_.data());
        cached_row = s.first;
      }
      if (s.weight == 0) {
        std::memcpy(out + c0, line_a_.data() + c0, static_cast<std::size_t>(c1 - c0 + 1) * 4);
        continue;
      }
      ScaleLine(display + (s.first + 1) * kScreenWidth, c0, c1, line_b_.data());
      for (int j = c0; j <= c1; ++j) {
        out[j] = BlendPixels(line_a_[static_cast<std::size_t>(j)],
                             line_b_[static_cast<std::size_t>(j)], s.weight);
      }
    }
  }
  if (full_) {
    rects_.assign(1, Rect{0, 0, geometry_.window.width, geometry_.window.height});
  }
  full_ = false;
  return rects_;
}

}  // namespace host
