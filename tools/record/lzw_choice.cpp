// The LZW model and the greedy choice of pixel indices.
#include "tools/record/lzw_choice.h"

#include <algorithm>

namespace record {
namespace {

constexpr int kMaxCode = 4095;  // giflib clears the table when its next code reaches this

// The string table of giflib's compressor: (prefix code, pixel) -> code. Each entry keeps the
// generation it was made in, so that a clear is one increment.
class LzwTable {
 public:
  LzwTable() : entries_(static_cast<std::size_t>(kMaxCode + 1) << 8, 0) {}

  void Clear() {
    if (++generation_ == (1u << 20)) {
      std::fill(entries_.begin(), entries_.end(), 0);
      generation_ = 1;
    }
  }
  int Find(int prefix, int pixel) const {
    const std::uint32_t entry = entries_[Key(prefix, pixel)];
    return entry >> 12 == generation_ ? static_cast<int>(entry & 0xFFF) : -1;
  }
  void Add(int prefix, int pixel, int code) {
    entries_[Key(prefix, pixel)] = generation_ << 12 | static_cast<std::uint32_t>(code);
  }

 private:
  static std::size_t Key(int prefix, int pixel) {
    return static_cast<std::size_t>(prefix) << 8 | static_cast<std::size_t>(pixel);
  }
  std::vector<std::uint32_t> entries_;
  std::uint32_t generation_ = 1;
};

LzwTable& SharedTable() {
  static LzwTable table;  // 4 MiB, made once
  return table;
}

class Compressor {
 public:
  explicit Compressor(int bits_per_pixel)
      : table_(SharedTable()),
        bpp_(std::max(2, bits_per_pixel)),
        clear_(1 << bpp_),
        first_free_(clear_ + 2) {
    table_.Clear();
    Reset();
    Output(clear_);
  }

  const LzwTable& table() const { return table_; }

  // The string `code` cannot grow by `pixel`: its code goes out and the grown string is added.
  void Break(int code, int pixel) {
    Output(code);
    if (next_code_ >= kMaxCode) {
      Output(clear_);
      table_.Clear();
      Reset();
    } else {
      table_.Add(code, pixel, next_code_++);
    }
  }
  std::uint64_t Finish(int code) {
    Output(code);
    Output(clear_ + 1);  // end of information
    const std::uint64_t data = (bits_ + 7) / 8;
    return 1 + data + (data + 254) / 255 + 1;  // code size, sub-blocks with lengths, terminator
  }

 private:
  void Reset() {
    next_code_ = first_free_;
    width_ = bpp_ + 1;
    limit_ = 1 << width_;
  }
  void Output(int code) {
    bits_ += static_cast<std::uint64_t>(width_);
    if (next_code_ >= limit_ && code <= kMaxCode) limit_ = 1 << ++width_;
  }

  LzwTable& table_;
  int bpp_;
  int clear_;
  int first_free_;
  int next_code_ = 0;
  int width_ = 0;
  int limit_ = 0;
  std::uint64_t bits_ = 0;
};

// `length` plus how many pixels from `at` on the string `code` can still grow by in
// the table as it is, taking whichever way of each pixel lets it grow the furthest; where both
// ways grow it, both are followed while `budget` lasts, and then the first.
int Longest(const LzwTable& table, int code, const std::vector<PixelChoice>& pixels, std::size_t at,
            int length, int& budget, int lookahead) {
  for (std::size_t i = at; i < pixels.size() && length < lookahead; ++i, ++length) {
    const int a = table.Find(code, pixels[i].first);
    const int b = pixels[i].second >= 0 ? table.Find(code, pixels[i].second) : -1;
    if (a >= 0 && b >= 0 && --budget > 0) {
      return std::max(Longest(table, a, pixels, i + 1, length + 1, budget, lookahead),
                      Longest(table, b, pixels, i + 1, length + 1, budget, lookahead));
    }
    const int next = a >= 0 ? a : b;
    if (next < 0) break;
    code = next;
  }
  return length;
}

// How many pixels from `at` on the string `code` can still grow by in the table as it is.
int MatchLength(const LzwTable& table, int code, const std::vector<PixelChoice>& pixels,
                std::size_t at, int lookahead) {
  int budget = 64;
  return Longest(table, code, pixels, at, 0, budget, lookahead);
}

}  // namespace

ChosenPixels ChoosePixels(const std::vector<PixelChoice>& pixels, int bits_per_pixel,
                          int lookahead) {
  ChosenPixels chosen;
  chosen.indices.resize(pixels.size());
  Compressor compressor(bits_per_pixel);
  const LzwTable& table = compressor.table();
  if (pixels.empty()) {
    chosen.bytes = compressor.Finish(0);
    return chosen;
  }
  // The pixel that starts a string: the way whose string then grows the furthest.
  // On a tie, the way that repeats the pixel before.
  auto prefer_second = [&](int length_first, int length_second, std::size_t i) {
    if (length_first != length_second) return length_second > length_first;
    return i > 0 && chosen.indices[i - 1] == pixels[i].second;
  };
  auto start = [&](std::size_t i) {
    const PixelChoice& p = pixels[i];
    if (p.second < 0) return static_cast<int>(p.first);
    return prefer_second(MatchLength(table, p.first, pixels, i + 1, lookahead),
                         MatchLength(table, p.second, pixels, i + 1, lookahead), i)
               ? static_cast<int>(p.second)
               : static_cast<int>(p.first);
  };
  int code = start(0);
  chosen.indices[0] = static_cast<std::uint8_t>(code);
  for (std::size_t i = 1; i < pixels.size(); ++i) {
    const PixelChoice& p = pixels[i];
    const int a = table.Find(code, p.first);
    const int b = p.second >= 0 ? table.Find(code, p.second) : -1;
    int pixel;
    if (a >= 0 && b >= 0) {
      pixel = prefer_second(MatchLength(table, a, pixels, i + 1, lookahead),
                            MatchLength(table, b, pixels, i + 1, lookahead), i)
                  ? p.second
                  : p.first;
      code = pixel == p.first ? a : b;
    } else if (a >= 0 || b >= 0) {
      pixel = a >= 0 ? p.first : p.second;
      code = a >= 0 ? a : b;
    } else {
      pixel = start(i);
      compressor.Break(code, pixel);
      code = pixel;
    }
    chosen.indices[i] = static_cast<std::uint8_t>(pixel);
  }
  chosen.bytes = compressor.Finish(code);
  return chosen;
}

}  // namespace record
