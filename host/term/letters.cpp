// Finding the ROM font's glyphs in a frame. A glyph is 8 x 8 pixels of exactly two colours
// whose pattern, in one of them, is a character's bitmap in the font; only characters that are
// text (letters, digits, signs, accented letters, Greek and the small square) are looked for,
// not the blocks, shades and lines that a picture's edges could match.
#include "host/term/letters.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <unordered_map>

#include "host/geometry.h"
#include "platform/rom_font.h"

namespace host::term {
namespace {

constexpr int kWidth = kScreenWidth;
constexpr int kHeight = kScreenHeight;
constexpr int kGlyph = 8;
constexpr int kPositionsX = kWidth - kGlyph + 1;
constexpr int kPositionsY = kHeight - kGlyph + 1;

}  // namespace

std::uint64_t GlyphBits(std::uint8_t code) {
  std::uint64_t bits = 0;
  for (int row = 0; row < kGlyph; ++row) {
    bits = bits << 8 | platform::kRomFont8x8[static_cast<std::size_t>(code * kGlyph + row)];
  }
  return bits;
}

namespace {

bool IsText(int code) {
  return (code > 0x20 && code < 0x7F) || (code >= 0x80 && code < 0xB0) ||
         (code >= 0xE0 && code < 0xFF);
}

// The text characters by their bitmap: 64 bits, the top row in the highest byte, the left
// pixel in its highest bit. A bitmap two characters share is left out.
const std::unordered_map<std::uint64_t, std::uint8_t>& Glyphs() {
  static const auto glyphs = [] {
    std::unordered_map<std::uint64_t, std::uint8_t> map;
    std::unordered_map<std::uint64_t, int> uses;
    for (int code = 0; code < 256; ++code) {
      const std::uint64_t bits = GlyphBits(static_cast<std::uint8_t>(code));
      ++uses[bits];
      if (IsText(code)) map[bits] = static_cast<std::uint8_t>(code);
    }
    std::erase_if(map, [&](const auto& entry) { return uses[entry.first] > 1; });
    return map;
  }();
  return glyphs;
}

// Whether a pixel of `colour` on the block's border has a pixel of the same colour just outside
// it: then the block is part of a larger shape (an edge of the logo), not a letter, whose
// font keeps a blank column and row to its right and below.
bool TouchesOutside(const std::uint8_t* display, int x, int y, std::uint8_t colour) {
  auto at = [&](int px, int py) {
    return px >= 0 && py >= 0 && px < kWidth && py < kHeight &&
           display[static_cast<std::size_t>(py) * kWidth + px] == colour;
  };
  for (int i = 0; i < kGlyph; ++i) {
    if ((at(x, y + i) && at(x - 1, y + i)) ||
        (at(x + kGlyph - 1, y + i) && at(x + kGlyph, y + i)) ||
        (at(x + i, y) && at(x + i, y - 1)) ||
        (at(x + i, y + kGlyph - 1) && at(x + i, y + kGlyph))) {
      return true;
    }
  }
  return false;
}

}  // namespace

char32_t Cp437ToUnicode(std::uint8_t code) {
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> t{};
    iconv_t cd = iconv_open("UTF-32LE", "CP437");
    for (int c = 0x20; c < 256; ++c) {
      if (c == 0x7F) continue;
      char in = static_cast<char>(c);
      std::uint8_t out[4] = {};
      char* in_at = &in;
      char* out_at = reinterpret_cast<char*>(out);
      std::size_t in_left = 1;
      std::size_t out_left = sizeof out;
      if (cd != reinterpret_cast<iconv_t>(-1) &&
          iconv(cd, &in_at, &in_left, &out_at, &out_left) != static_cast<std::size_t>(-1)) {
        t[static_cast<std::size_t>(c)] =
            static_cast<char32_t>(out[0] | out[1] << 8 | out[2] << 16 | out[3] << 24);
      } else if (c < 0x7F) {
        t[static_cast<std::size_t>(c)] = static_cast<char32_t>(c);
      }
    }
    if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
    return t;
  }();
  return table[code];
}

LetterFinder::LetterFinder()
    : last_(static_cast<std::size_t>(kWidth) * kHeight),
      dirty_(static_cast<std::size_t>(kPositionsX) * kPositionsY),
      taken_(static_cast<std::size_t>(kWidth) * kHeight) {
  // Room for more letters than a screen of text holds, so that finding them allocates nothing
  // from frame to frame.
  constexpr std::size_t kRoom = 1024;
  found_.reserve(kRoom);
  remembered_.reserve(kRoom);
  searched_.reserve(kRoom);
  landed_.reserve(kRoom);
}

namespace {

// The remembered letter at a position, or where one would go.
template <typename Entries>
auto RememberedAt(Entries& entries, std::size_t at) {
  return std::lower_bound(entries.begin(), entries.end(), at,
                          [](const auto& entry, std::size_t p) { return entry.first < p; });
}

}  // namespace

void LetterFinder::Reset() {
  whole_ = true;
}

bool LetterFinder::Match(const std::uint8_t* display, int x, int y, Letter& letter) const {
  const std::uint8_t first = display[static_cast<std::size_t>(y) * kWidth + x];
  int second = -1;
  std::uint64_t bits = 0;  // the pixels of the first colour
  for (int row = 0; row < kGlyph; ++row) {
    const std::uint8_t* p = display + static_cast<std::size_t>(y + row) * kWidth + x;
    for (int column = 0; column < kGlyph; ++column) {
      bits <<= 1;
      if (p[column] == first) {
        bits |= 1;
      } else if (second < 0) {
        second = p[column];
      } else if (p[column] != second) {
        return false;
      }
    }
  }
  if (second < 0) return false;
  const auto& glyphs = Glyphs();
  // The glyph is the colour whose pixels make a character; a letter's strokes are the fewer.
  const auto as_first = glyphs.find(bits);
  const auto as_second = glyphs.find(~bits);
  const bool first_fits = as_first != glyphs.end();
  const bool second_fits = as_second != glyphs.end();
  if (!first_fits && !second_fits) return false;
  const bool first_is_glyph = first_fits && (!second_fits || __builtin_popcountll(bits) <= 32);
  const std::uint8_t colour = first_is_glyph ? first : static_cast<std::uint8_t>(second);
  if (TouchesOutside(display, x, y, colour)) return false;
  letter.x = x;
  letter.y = y;
  letter.code = first_is_glyph ? as_first->second : as_second->second;
  letter.colour = first_is_glyph ? first : static_cast<std::uint8_t>(second);
  letter.background = first_is_glyph ? static_cast<std::uint8_t>(second) : first;
  return true;
}

void LetterFinder::Update(const std::uint8_t* display) {
  ++updates_;
  // Which glyph positions hold a changed pixel.
  std::fill(dirty_.begin(), dirty_.end(), whole_ ? 1 : 0);
  bool any = whole_;
  if (!whole_) {
    for (int y = 0; y < kHeight; ++y) {
      const std::uint8_t* now = display + static_cast<std::size_t>(y) * kWidth;
      const std::uint8_t* was = last_.data() + static_cast<std::size_t>(y) * kWidth;
      if (std::memcmp(now, was, kWidth) == 0) continue;
      int x0 = 0;
      while (now[x0] == was[x0]) ++x0;
      int x1 = kWidth - 1;
      while (now[x1] == was[x1]) --x1;
      any = true;
      // The blocks that hold a changed pixel, or have it in the ring around them that
      // TouchesOutside reads.
      const int px0 = std::max(0, x0 - kGlyph);
      const int px1 = std::min(kPositionsX - 1, x1 + 1);
      for (int py = std::max(0, y - kGlyph); py <= std::min(kPositionsY - 1, y + 1); ++py) {
        std::fill_n(dirty_.begin() + static_cast<std::ptrdiff_t>(py) * kPositionsX + px0,
                    px1 - px0 + 1, 1);
      }
    }
  }
  std::memcpy(last_.data(), display, last_.size());
  if (any) {
    auto is_dirty = [&](const Letter& l) {
      return dirty_[static_cast<std::size_t>(l.y) * kPositionsX + l.x] != 0;
    };
    // Searched again: a letter found as it was keeps the time it was first seen (the search
    // covers more than what changed).
    searched_.clear();
    for (const Found& f : found_) {
      if (is_dirty(f.letter)) searched_.push_back(f);
    }
    std::erase_if(found_, [&](const Found& f) { return is_dirty(f.letter); });
    // A landed letter is forgotten once a pixel of its glyph shows the background (the page
    // is cleared); while its glyph's pixels are its colour or covered (by the ball, by the
    // flying letter crossing it) it is still there, and still landed.
    std::erase_if(remembered_, [&](const auto& entry) {
      const Letter& l = entry.second;
      if (dirty_[entry.first] == 0) return false;
      const std::uint64_t bits = GlyphBits(l.code);
      for (int i = 0; i < kGlyph * kGlyph; ++i) {
        if ((bits >> (kGlyph * kGlyph - 1 - i) & 1) != 0 &&
            display[static_cast<std::size_t>(l.y + i / kGlyph) * kWidth + l.x + i % kGlyph] ==
                l.background) {
          return true;
        }
      }
      return false;
    });
    for (int y = 0; y < kPositionsY; ++y) {
      std::uint8_t* row = dirty_.data() + static_cast<std::size_t>(y) * kPositionsX;
      for (int x = 0; x < kPositionsX; ++x) {
        Letter letter;
        if (row[x] == 0 || !Match(display, x, y, letter)) continue;
        row[x] = 2;  // found again
        const std::size_t at = static_cast<std::size_t>(y) * kPositionsX + x;
        const auto known = RememberedAt(remembered_, at);
        std::uint64_t since =
            known != remembered_.end() && known->first == at && known->second == letter ? 0
                                                                                        : updates_;
        for (const Found& f : searched_) {
          if (f.letter == letter) since = std::min(since, f.since);
        }
        found_.push_back({letter, since});
      }
    }
    for (const auto& [at, l] : remembered_) {
      if (dirty_[at] == 1) found_.push_back({l, 0});
    }
  }
  whole_ = false;
  // A glyph's part may look like another glyph: the block a few pixels off a comma holds an
  // apostrophe. Of blocks that overlap, the one with more of the glyph's pixels is the letter
  // (a part has fewer), and of equals the upper, then the left one.
  landed_.clear();
  for (const Found& f : found_) {
    if (f.since < updates_) landed_.push_back(f.letter);
  }
  std::sort(landed_.begin(), landed_.end(), [](const Letter& a, const Letter& b) {
    const int pa = __builtin_popcountll(GlyphBits(a.code));
    const int pb = __builtin_popcountll(GlyphBits(b.code));
    if (pa != pb) return pa > pb;
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
  std::fill(taken_.begin(), taken_.end(), 0);
  std::erase_if(landed_, [&](const Letter& l) {
    for (int row = 0; row < kGlyph; ++row) {
      const std::uint8_t* t = taken_.data() + static_cast<std::size_t>(l.y + row) * kWidth + l.x;
      if (std::any_of(t, t + kGlyph, [](std::uint8_t v) { return v != 0; })) return true;
    }
    for (int row = 0; row < kGlyph; ++row) {
      std::fill_n(taken_.begin() + static_cast<std::ptrdiff_t>(l.y + row) * kWidth + l.x, kGlyph,
                  1);
    }
    return false;
  });
  // The page's lines do not overlap: a letter less than a glyph's height off a line with more
  // letters is a part of one of them that the ball hid the rest of.
  std::array<int, kHeight> on_row{};
  for (const Letter& l : landed_) ++on_row[static_cast<std::size_t>(l.y)];
  std::erase_if(landed_, [&](const Letter& l) {
    for (int y = std::max(0, l.y - kGlyph + 1); y < std::min(kHeight, l.y + kGlyph); ++y) {
      if (on_row[static_cast<std::size_t>(y)] > on_row[static_cast<std::size_t>(l.y)]) return true;
    }
    return false;
  });
  std::sort(landed_.begin(), landed_.end(),
            [](const Letter& a, const Letter& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  for (const Letter& l : landed_) {
    const std::size_t at = static_cast<std::size_t>(l.y) * kPositionsX + l.x;
    const auto known = RememberedAt(remembered_, at);
    if (known != remembered_.end() && known->first == at) {
      known->second = l;
    } else {
      remembered_.insert(known, {at, l});
    }
  }
}

}  // namespace host::term
