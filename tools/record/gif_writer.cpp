// The GIF writer on giflib's sequential interface.
#include "tools/record/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "host/vga_clock.h"
#include "tools/record/lzw_choice.h"

namespace record {
namespace {

// 100 x 800 x 449 / 25,175,000 hundredths a frame.
constexpr std::uint64_t kHundredthsNum = 100 * host::kVgaDotsPerFrame;
constexpr std::uint64_t kHundredthsDen = host::kVgaDotClockHz;

constexpr std::uint8_t kLoopForever[3] = {0x01, 0x00, 0x00};  // sub-block 1, loop count 0

// The error of the last write that failed, for the message (giflib keeps only its own code).
int write_error = 0;

int WriteToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  const std::size_t written = std::fwrite(bytes, 1, static_cast<std::size_t>(length), file);
  if (written < static_cast<std::size_t>(length)) write_error = errno;
  return static_cast<int>(written);
}

std::uint32_t Pack(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

int TableSize(int entries) {
  int size = 2;
  while (size < entries) size *= 2;
  return size;
}

int BitsOf(int table_size) {
  int bits = 1;
  while ((1 << bits) < table_size) ++bits;
  return bits;
}

int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

// Keeps every colour when they fit; otherwise the most used ones, each other colour drawn with
// the nearest kept one.
ColourTable MakeTable(std::vector<std::uint32_t> colours, std::size_t capacity) {
  ColourTable table;
  std::sort(colours.begin(), colours.end());
  std::vector<std::pair<std::uint32_t, std::size_t>> counted;  // colour, uses
  for (std::size_t i = 0; i < colours.size();) {
    std::size_t j = i;
    while (j < colours.size() && colours[j] == colours[i]) ++j;
    counted.push_back({colours[i], j - i});
    i = j;
  }
  if (counted.size() <= capacity) {
    for (const auto& [colour, uses] : counted) {
      table.index_of.push_back({colour, static_cast<int>(table.entries.size())});
      table.entries.push_back(colour);
    }
    return table;
  }
  table.approximated = true;
  std::vector<std::pair<std::uint32_t, std::size_t>> by_use = counted;
  std::stable_sort(by_use.begin(), by_use.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  for (std::size_t i = 0; i < capacity; ++i) table.entries.push_back(by_use[i].first);
  std::sort(table.entries.begin(), table.entries.end());
  for (const auto& [colour, uses] : counted) {
    int best = 0;
    for (std::size_t i = 1; i < table.entries.size(); ++i) {
      if (Distance(colour, table.entries[i]) < Distance(colour, table.entries[best])) {
        best = static_cast<int>(i);
      }
    }
    table.index_of.push_back({colour, best});
  }
  return table;
}

// A table in the order given (the shared one: the most used colours first).
ColourTable TableInOrder(const std::vector<std::uint32_t>& colours) {
  ColourTable table;
  table.entries = colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    table.index_of.push_back({colours[i], static_cast<int>(i)});
  }
  std::sort(table.index_of.begin(), table.index_of.end());
  return table;
}

bool Holds(const ColourTable& table, const std::vector<std::uint32_t>& colours) {
  for (const std::uint32_t colour : colours) {
    if (table.FindExact(colour) < 0) return false;
  }
  return true;
}

// A giflib colour map of a table, padded to a power of two with room for `spare` more entries.
ColorMapObject* MakeMap(const std::vector<std::uint32_t>& colours, int spare) {
  const int size = TableSize(static_cast<int>(colours.size()) + spare);
  std::vector<GifColorType> entries(static_cast<std::size_t>(size), GifColorType{0, 0, 0});
  for (std::size_t i = 0; i < colours.size(); ++i) {
    entries[i] = {static_cast<GifByteType>(colours[i] >> 16),
                  static_cast<GifByteType>(colours[i] >> 8), static_cast<GifByteType>(colours[i])};
  }
  ColorMapObject* map = GifMakeMapObject(size, entries.data());
  if (map == nullptr) throw std::runtime_error("GIF colour table: out of memory");
  return map;
}

[[noreturn]] void Fail(const char* what, int code) {
  // The file's own error says more than giflib's "disk full?" (a size limit, a quota, EIO).
  if ((code == E_GIF_ERR_WRITE_FAILED || code == E_GIF_ERR_DISK_IS_FULL) && write_error != 0) {
    throw std::runtime_error(std::string("GIF ") + what +
                             ": cannot write the file: " + std::strerror(write_error));
  }
  const char* text = GifErrorString(code);
  throw std::runtime_error(std::string("GIF ") + what + ": " + (text ? text : "giflib error"));
}

// The ways tried with the pixels that did not change, each a rewrite of the choices.
// The pixels the model looks ahead in the way that looks only a few.
constexpr int kNearLookahead = 4;

enum class Way : std::uint8_t {
  kModel,          // as the LZW model chooses, transparent first on a tie
  kModelOwnFirst,  // as the LZW model chooses, the pixel's own colour first on a tie
  kTransparent,    // every one transparent
  kRuns,           // the index of the pixel before when that is its own colour, else transparent
  kModelNear,      // as the LZW model chooses, looking only a few pixels ahead
};
constexpr Way kWays[] = {Way::kModel, Way::kModelOwnFirst, Way::kTransparent, Way::kRuns,
                         Way::kModelNear};

std::vector<PixelChoice> Arrange(const std::vector<PixelChoice>& choices, std::size_t width,
                                 Way way) {
  std::vector<PixelChoice> out = choices;
  switch (way) {
    case Way::kModel:
    case Way::kModelNear:
      break;
    case Way::kModelOwnFirst:
      for (PixelChoice& p : out) {
        if (p.second >= 0) std::swap(p.first, p.second);
      }
      break;
    case Way::kTransparent:
      for (PixelChoice& p : out) p.second = -1;
      break;
    case Way::kRuns:
      for (std::size_t i = 0; i < out.size(); ++i) {
        if (i % width != 0 && choices[i].second >= 0 && choices[i].second == out[i - 1].first) {
          out[i].first = out[i - 1].first;
        }
        out[i].second = -1;
      }
      break;
  }
  return out;
}

// The smallest of the ways.
ChosenPixels BestWay(const std::vector<PixelChoice>& choices, std::size_t width, int bits) {
  ChosenPixels best;
  bool any = false;
  for (const Way way : kWays) {
    ChosenPixels pixels = ChoosePixels(Arrange(choices, width, way), bits,
                                       way == Way::kModelNear ? kNearLookahead : kLookahead);
    if (!any || pixels.bytes < best.bytes) {
      best = std::move(pixels);
      any = true;
    }
  }
  return best;
}

// Colours that frames use together, and the LZW codes of those frames.
struct ColourSet {
  std::vector<int> ids;
  std::uint64_t weight;
};

// The width of codes that an index at `place` needs.
int WidthAt(std::size_t place) {
  return std::max(2, BitsOf(static_cast<int>(place) + 1));
}

// Reorders `id_at` (place -> colour id) so that the sets' codes are shorter in all: a set's
// codes are as wide as its highest place needs, and as the transparent index after its colours
// does when they fill the places below it. Two colours trade places where that pays; and a set
// whose codes could be a bit shorter needs all its colours above that width moved below it at
// once: each trades places with the colour below that costs the least, and the trades stand
// when they pay in all. Deterministic.
void TradePlaces(const std::vector<ColourSet>& sets, std::vector<std::size_t>& id_at) {
  const std::size_t count = id_at.size();
  struct Needs {
    std::array<std::uint16_t, 9> at_width{};  // its colours whose places need each width
    int least = 2;                            // the width its colours and transparent need
    int width() const {
      for (int b = 8; b > least; --b) {
        if (at_width[static_cast<std::size_t>(b)] != 0) return b;
      }
      return least;
    }
  };
  std::vector<std::size_t> place_of(count);
  for (std::size_t p = 0; p < count; ++p) place_of[id_at[p]] = p;
  std::vector<Needs> needs(sets.size());
  std::vector<std::bitset<256>> uses(sets.size());
  std::vector<std::vector<std::size_t>> sets_of(count);
  for (std::size_t s = 0; s < sets.size(); ++s) {
    needs[s].least = std::max(2, BitsOf(static_cast<int>(sets[s].ids.size()) + 1));
    for (const int id : sets[s].ids) {
      const auto i = static_cast<std::size_t>(id);
      ++needs[s].at_width[static_cast<std::size_t>(WidthAt(place_of[i]))];
      uses[s].set(i);
      sets_of[i].push_back(s);
    }
  }
  // The change in weighted code width when colour `from` moves from width `a` to `b`, in the
  // sets that hold it and not `other`; with `apply`, the move is made.
  auto move = [&](std::size_t from, std::size_t other, int a, int b, bool apply) {
    std::int64_t change = 0;
    for (const std::size_t s : sets_of[from]) {
      if (uses[s].test(other)) continue;
      Needs& n = needs[s];
      const int before = n.width();
      --n.at_width[static_cast<std::size_t>(a)];
      ++n.at_width[static_cast<std::size_t>(b)];
      change += static_cast<std::int64_t>(sets[s].weight) * (n.width() - before);
      if (!apply) {
        ++n.at_width[static_cast<std::size_t>(a)];
        --n.at_width[static_cast<std::size_t>(b)];
      }
    }
    return change;
  };
  auto trade = [&](std::size_t p, std::size_t q, bool apply) {
    const int wp = WidthAt(p);
    const int wq = WidthAt(q);
    if (wp == wq) return std::int64_t{0};
    const std::size_t a = id_at[p];
    const std::size_t b = id_at[q];
    const std::int64_t change = move(a, b, wp, wq, apply) + move(b, a, wq, wp, apply);
    if (apply) {
      std::swap(id_at[p], id_at[q]);
      place_of[a] = q;
      place_of[b] = p;
    }
    return change;
  };
  for (bool better = true; better;) {
    better = false;
    for (std::size_t p = 0; p < count; ++p) {
      for (std::size_t q = p + 1; q < count; ++q) {
        if (trade(p, q, false) >= 0) continue;
        trade(p, q, true);
        better = true;
      }
    }
    for (std::size_t s = 0; s < sets.size(); ++s) {
      const int target = needs[s].width() - 1;
      if (target < needs[s].least) continue;
      std::vector<std::pair<std::size_t, std::size_t>> done;
      std::int64_t change = 0;
      for (const int id : sets[s].ids) {
        const std::size_t p = place_of[static_cast<std::size_t>(id)];
        if (WidthAt(p) <= target) continue;
        std::size_t best = count;
        std::int64_t best_change = 0;
        for (std::size_t q = 0; q < (std::size_t{1} << target) && q < count; ++q) {
          if (uses[s].test(id_at[q])) continue;
          const std::int64_t c = trade(p, q, false);
          if (best == count || c < best_change) {
            best = q;
            best_change = c;
          }
        }
        if (best == count) break;
        change += trade(p, best, true);
        done.push_back({p, best});
      }
      if (change < 0 && needs[s].width() == target) {
        better = true;
        continue;
      }
      for (auto it = done.rbegin(); it != done.rend(); ++it) trade(it->first, it->second, true);
    }
  }
}

// giflib's EGifPutImageDesc with the image's LZW code size given. giflib offers no call for it:
// it takes the code size from the image's own colour table, or from the screen's when the image
// has none, and an image drawn with the shared table's low indices needs fewer bits than the
// whole table (a frame whose colours sit below 64 starts its codes at 7 bits instead of 9).
// So, for the call alone, the screen's table is swapped for a stand-in `code_size_map` of the
// size wanted (giflib writes no screen table here; the header is already out). And giflib keeps
// its own copy of a local table only to set up the compressor, then drops it without freeing
// when the next image has none: it is freed here once it has done its work. Both reach into
// GifFileType's fields (SColorMap, Image.ColorMap), as giflib 5.2's egif_lib.c uses them; check
// them again against any other version before allowing it here.
#if GIFLIB_MAJOR != 5 || GIFLIB_MINOR != 2
#error "gif_writer.cpp sets an image's code size through giflib 5.2's fields: check PutImageDesc"
#endif
bool PutImageDesc(GifFileType* gif, int left, int top, int width, int height, bool interlaced,
                  const ColorMapObject* local_map, ColorMapObject* code_size_map) {
  ColorMapObject* screen_map = gif->SColorMap;
  if (code_size_map != nullptr) gif->SColorMap = code_size_map;
  const bool described =
      EGifPutImageDesc(gif, left, top, width, height, interlaced, local_map) != GIF_ERROR;
  gif->SColorMap = screen_map;
  if (gif->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif->Image.ColorMap);
    gif->Image.ColorMap = nullptr;
  }
  return described;
}

// The order an image's rows are stored in: top to bottom, or interlaced (every eighth row from
// the first, every eighth from the fifth, every fourth from the third, every second from the
// second).
std::vector<int> RowOrder(int height, bool interlace) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  if (!interlace) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  }
  return rows;
}

}  // namespace

std::uint64_t HundredthsAtFrame(std::uint64_t vga_frame) {
  return (2 * vga_frame * kHundredthsNum + kHundredthsDen) / (2 * kHundredthsDen);
}

ColourCensus::ColourCensus(int width, int height) : width_(width), height_(height) {}

void ColourCensus::Add(const std::uint8_t* rgb) {
  std::vector<std::uint32_t> colours;
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  int left = width_, right = -1, top = height_, bottom = -1;
  for (std::size_t p = 0; p < pixels; ++p) {
    if (previous_.empty() || std::memcmp(rgb + 3 * p, previous_.data() + 3 * p, 3) != 0) {
      colours.push_back(Pack(rgb + 3 * p));
      const int x = static_cast<int>(p % static_cast<std::size_t>(width_));
      const int y = static_cast<int>(p / static_cast<std::size_t>(width_));
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  std::uint64_t weight = colours.size();
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  // The first frame is drawn whole, with a table of its own when its colours do not fit one:
  // then it has no say in the shared table.
  if (!previous_.empty() || colours.size() <= 255) {
    if (!previous_.empty() && colours.size() <= 255 && right >= 0) {
      // A frame's weight is the LZW codes its changed rectangle takes (the unchanged pixels
      // transparent): each is a bit shorter when the frame's indices need a bit less.
      std::vector<PixelChoice> choices;
      choices.reserve(static_cast<std::size_t>(right - left + 1) * (bottom - top + 1));
      const auto transparent = static_cast<std::int16_t>(colours.size());
      for (int y = top; y <= bottom; ++y) {
        for (int x = left; x <= right; ++x) {
          const std::size_t p = static_cast<std::size_t>(y) * width_ + x;
          if (std::memcmp(rgb + 3 * p, previous_.data() + 3 * p, 3) == 0) {
            choices.push_back({transparent, -1});
          } else {
            const auto it = std::lower_bound(colours.begin(), colours.end(), Pack(rgb + 3 * p));
            choices.push_back({static_cast<std::int16_t>(it - colours.begin()), -1});
          }
        }
      }
      weight = ChoosePixels(choices, 8).bytes;
    }
    for (const std::uint32_t colour : colours) ++frames_using_[colour];
    groups_[std::move(colours)] += weight;
  }
  previous_.assign(rgb, rgb + 3 * pixels);
}

std::vector<std::uint32_t> ColourCensus::Colours() const {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> ranked(frames_using_.begin(),
                                                              frames_using_.end());
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (ranked.size() > 255) ranked.resize(255);
  std::vector<std::uint32_t> kept;
  for (const auto& [colour, frames] : ranked) kept.push_back(colour);

  // The order: a frame's codes are as wide as its highest index needs, so the places from
  // 128 up are filled first, each with the kept colour that the least changed pixels' worth
  // of frames not yet needing 8 bits use; then the places from 64 up for 7 bits, and so on.
  const std::size_t count = kept.size();
  std::vector<std::uint32_t> sorted = kept;
  std::sort(sorted.begin(), sorted.end());
  auto id_of = [&](std::uint32_t colour) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), colour);
    return it != sorted.end() && *it == colour ? static_cast<int>(it - sorted.begin()) : -1;
  };
  // Groups of frames with the same colours, and the frames that use each kept colour.
  std::vector<const std::vector<std::uint32_t>*> group_colours;
  std::vector<std::uint64_t> group_weight;
  for (const auto& [colours, weight] : groups_) {
    group_colours.push_back(&colours);
    group_weight.push_back(weight);
  }
  std::vector<std::vector<std::size_t>> groups_of(count);    // colour id -> groups using it
  std::vector<std::vector<int>> colours_of(groups_.size());  // group -> kept colour ids
  std::vector<std::uint64_t> frames_of(count);               // colour id -> frames using it
  for (std::size_t id = 0; id < count; ++id) frames_of[id] = frames_using_.at(sorted[id]);
  for (std::size_t g = 0; g < group_colours.size(); ++g) {
    for (const std::uint32_t colour : *group_colours[g]) {
      const int id = id_of(colour);
      if (id < 0) continue;
      groups_of[static_cast<std::size_t>(id)].push_back(g);
      colours_of[g].push_back(id);
    }
  }
  std::vector<std::uint32_t> order(count);
  std::vector<bool> placed(count, false);
  std::size_t remaining = count;
  for (std::size_t level = 128; level >= 1 && remaining > 0; level /= 2) {
    // Frames already as wide as this level need, and each colour's cost at it.
    std::vector<bool> wide(group_colours.size(), false);
    std::vector<std::uint64_t> cost(count, 0);
    for (std::size_t id = 0; id < count; ++id) {
      for (const std::size_t g : groups_of[id]) cost[id] += group_weight[g];
    }
    while (remaining > level || (level == 1 && remaining > 0)) {
      std::size_t best = count;
      for (std::size_t id = 0; id < count; ++id) {
        if (placed[id]) continue;
        if (best == count || cost[id] < cost[best] ||
            (cost[id] == cost[best] && frames_of[id] < frames_of[best])) {
          best = id;
        }
      }
      placed[best] = true;
      order[--remaining] = sorted[best];
      for (const std::size_t g : groups_of[best]) {
        if (wide[g]) continue;
        wide[g] = true;
        for (const int other : colours_of[g])
          cost[static_cast<std::size_t>(other)] -= group_weight[g];
      }
      if (level == 1) break;
    }
    if (level == 1) break;
  }
  for (std::size_t id = 0; id < count && remaining > 0; ++id) {
    if (!placed[id]) order[--remaining] = sorted[id];
  }

  // Then colours trade places where that makes the codes shorter in all (frames with the same
  // colours weighed together).
  std::map<std::vector<int>, std::uint64_t> weight_of;
  for (std::size_t g = 0; g < group_colours.size(); ++g) {
    if (group_colours[g]->size() <= 255) weight_of[colours_of[g]] += group_weight[g];
  }
  std::vector<ColourSet> sets;
  for (auto& [ids, weight] : weight_of) sets.push_back({ids, weight});
  std::vector<std::size_t> id_at(count);
  for (std::size_t p = 0; p < count; ++p) {
    id_at[p] = static_cast<std::size_t>(id_of(order[p]));
  }
  TradePlaces(sets, id_at);
  for (std::size_t p = 0; p < count; ++p) order[p] = sorted[id_at[p]];
  return order;
}

GifWriter::GifWriter(std::FILE* out, int width, int height)
    : out_(out), width_(width), height_(height) {}

GifWriter::~GifWriter() {
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
  for (ColorMapObject* map : code_size_maps_) {
    if (map != nullptr) GifFreeMapObject(map);
  }
}

ColorMapObject* GifWriter::CodeSizeMap(int bits) {
  ColorMapObject*& map = code_size_maps_[static_cast<std::size_t>(bits)];
  if (map == nullptr) map = GifMakeMapObject(1 << bits, nullptr);
  if (map == nullptr) throw std::runtime_error("GIF colour table: out of memory");
  return map;
}

void GifWriter::ShareColours(std::vector<std::uint32_t> colours) {
  // One entry stays free for the transparent index.
  if (colours.size() > 255) colours.resize(255);
  shared_ = std::move(colours);
  shared_table_ = TableInOrder(shared_);
}

void GifWriter::Begin() {
  int error = 0;
  gif_ = EGifOpen(out_, WriteToFile, &error);
  if (gif_ == nullptr) Fail("open", error);
  EGifSetGifVersion(gif_, true);
  ColorMapObject* global = shared_.empty() ? nullptr : MakeMap(shared_, 1);
  const bool described = EGifPutScreenDesc(gif_, width_, height_, 8, 0, global) != GIF_ERROR;
  if (global != nullptr) GifFreeMapObject(global);
  if (!described) Fail("screen", gif_->Error);
  if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, 11, "NETSCAPE2.0") == GIF_ERROR ||
      EGifPutExtensionBlock(gif_, sizeof kLoopForever, kLoopForever) == GIF_ERROR ||
      EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
    Fail("loop block", gif_->Error);
  }
}

bool GifWriter::Changed(const std::uint8_t* rgb, std::size_t pixel) const {
  return previous_.empty() || std::memcmp(rgb + 3 * pixel, previous_.data() + 3 * pixel, 3) != 0;
}

GifWriter::ChangedArea GifWriter::FindChangedArea(const std::uint8_t* rgb) const {
  if (previous_.empty()) return {0, 0, width_, height_};
  const std::size_t row_bytes = static_cast<std::size_t>(width_) * 3;
  int top = -1;
  int bottom = -1;
  for (int y = 0; y < height_; ++y) {
    const std::size_t at = row_bytes * static_cast<std::size_t>(y);
    if (std::memcmp(rgb + at, previous_.data() + at, row_bytes) != 0) {
      if (top < 0) top = y;
      bottom = y;
    }
  }
  if (top < 0) return {0, 0, 1, 1};  // nothing changed: one pixel, left as it is
  int left = width_;
  int right = -1;
  for (int y = top; y <= bottom; ++y) {
    const std::size_t row = static_cast<std::size_t>(width_) * static_cast<std::size_t>(y);
    for (int x = 0; x < left; ++x) {
      if (Changed(rgb, row + static_cast<std::size_t>(x))) {
        left = x;
        break;
      }
    }
    for (int x = width_ - 1; x > right; --x) {
      if (Changed(rgb, row + static_cast<std::size_t>(x))) {
        right = x;
        break;
      }
    }
  }
  return {left, top, right - left + 1, bottom - top + 1};
}

std::vector<std::uint32_t> GifWriter::ChangedColours(const std::uint8_t* rgb,
                                                     const ChangedArea& rect, int top,
                                                     int bottom) const {
  std::vector<std::uint32_t> colours;
  for (int y = top; y < bottom; ++y) {
    for (int x = rect.left; x < rect.left + rect.width; ++x) {
      const std::size_t pixel = static_cast<std::size_t>(y) * width_ + x;
      if (Changed(rgb, pixel)) colours.push_back(Pack(rgb + 3 * pixel));
    }
  }
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  return colours;
}

void GifWriter::AddFrame(const std::uint8_t* rgb, int delay) {
  const ChangedArea rect = FindChangedArea(rgb);
  const std::size_t capacity = previous_.empty() ? 256 : 255;
  // Bands of whole rows, each as tall as its colours allow (one row at least).
  int top = rect.top;
  std::vector<std::uint32_t> band;
  for (int y = rect.top; y < rect.top + rect.height; ++y) {
    std::vector<std::uint32_t> row = ChangedColours(rgb, rect, y, y + 1);
    std::vector<std::uint32_t> joined;
    std::set_union(band.begin(), band.end(), row.begin(), row.end(), std::back_inserter(joined));
    if (joined.size() > capacity && y > top) {
      // A viewer shows every image for its delay: a band is shown for the shortest one, and
      // that time is owed by the images that follow.
      WriteImage(rgb, {rect.left, top, rect.width, y - top}, std::move(band), shortest_delay_);
      owed_ += shortest_delay_;
      top = y;
      joined = std::move(row);
    }
    band = std::move(joined);
  }
  const int paid = std::min(owed_, std::max(0, delay - shortest_delay_));
  owed_ -= paid;
  WriteImage(rgb, {rect.left, top, rect.width, rect.top + rect.height - top}, std::move(band),
             delay - paid);
  previous_.assign(rgb, rgb + static_cast<std::size_t>(width_) * height_ * 3);
  ++frames_;
  if (std::ferror(out_)) {
    throw std::runtime_error(std::string("GIF: cannot write the file: ") +
                             std::strerror(write_error != 0 ? write_error : EIO));
  }
}

void GifWriter::WriteImage(const std::uint8_t* rgb, const ChangedArea& rect,
                           std::vector<std::uint32_t> colours, int delay) {
  // After the first frame, pixels that did not change may be left transparent: the frame
  // before shows through. Such a pixel may as well be drawn in its colour when the table has
  // it; which of the two packs better is left to the LZW model.
  bool any_unchanged = false;
  for (int y = rect.top; y < rect.top + rect.height && !any_unchanged; ++y) {
    for (int x = rect.left; x < rect.left + rect.width; ++x) {
      if (!Changed(rgb, static_cast<std::size_t>(y) * width_ + x)) {
        any_unchanged = true;
        break;
      }
    }
  }
  // The shared table when it holds the colours, and a table of the image's own colours: the
  // smaller table makes shorter codes, which may pay for its bytes.
  struct Candidate {
    ColourTable table;
    bool local = false;
    int transparent = NO_TRANSPARENT_COLOR;
    int bits = 8;
    ChosenPixels pixels;
    std::uint64_t bytes = 0;
    bool interlaced = false;
  };
  std::vector<Candidate> candidates;
  if (!shared_.empty() && Holds(shared_table_, colours)) {
    // The most used colours come first in the shared table: an image of those needs only the
    // low indices, and its codes can start as short as they need (the image's code size is
    // its own). The transparent index is the lowest one it does not draw with.
    Candidate shared;
    shared.table = shared_table_;
    std::vector<bool> drawn(256, false);
    int highest = 0;
    for (const std::uint32_t colour : colours) {
      const int index = shared_table_.FindExact(colour);
      drawn[static_cast<std::size_t>(index)] = true;
      highest = std::max(highest, index);
    }
    if (any_unchanged) {
      int transparent = 0;
      while (drawn[static_cast<std::size_t>(transparent)]) ++transparent;
      highest = std::max(highest, transparent);
      // Of the indices that fit the same codes and draw nothing, the one that most unchanged
      // pixels have as their own colour: those pixels are then one symbol either way.
      const int limit = 1 << std::max(2, BitsOf(highest + 1));
      std::vector<std::uint32_t> unchanged_with(static_cast<std::size_t>(limit), 0);
      for (int y = rect.top; y < rect.top + rect.height; ++y) {
        for (int x = rect.left; x < rect.left + rect.width; ++x) {
          const std::size_t pixel = static_cast<std::size_t>(y) * width_ + x;
          if (Changed(rgb, pixel)) continue;
          const int own = shared_table_.FindExact(Pack(rgb + 3 * pixel));
          if (own >= 0 && own < limit) ++unchanged_with[static_cast<std::size_t>(own)];
        }
      }
      for (int index = transparent + 1; index < limit && index < 256; ++index) {
        if (!drawn[static_cast<std::size_t>(index)] &&
            unchanged_with[static_cast<std::size_t>(index)] >
                unchanged_with[static_cast<std::size_t>(transparent)]) {
          transparent = index;
        }
      }
      shared.transparent = transparent;
    }
    shared.bits = std::max(2, BitsOf(highest + 1));
    candidates.push_back(std::move(shared));
  }
  {
    Candidate local;
    local.table = MakeTable(std::move(colours), any_unchanged ? 255 : 256);
    local.local = true;
    const int entries = static_cast<int>(local.table.entries.size());
    local.transparent = any_unchanged ? entries : NO_TRANSPARENT_COLOR;
    local.bits = BitsOf(TableSize(entries + (any_unchanged ? 1 : 0)));
    // With codes no shorter than the shared table's, a table of its own only adds bytes.
    if (candidates.empty() || local.bits < candidates.front().bits) {
      candidates.push_back(std::move(local));
    }
  }
  std::vector<PixelChoice> choices(static_cast<std::size_t>(rect.width) * rect.height);
  std::vector<Candidate> interlaced;
  for (Candidate& c : candidates) {
    for (const bool interlace : {false, true}) {
      std::size_t i = 0;
      for (const int row : RowOrder(rect.height, interlace)) {
        const int y = rect.top + row;
        for (int x = rect.left; x < rect.left + rect.width; ++x) {
          const std::size_t pixel = static_cast<std::size_t>(y) * width_ + x;
          const std::uint32_t colour = Pack(rgb + 3 * pixel);
          if (Changed(rgb, pixel)) {
            choices[i++] = {static_cast<std::int16_t>(c.table.Find(colour)), -1};
          } else {
            int own = c.table.FindExact(colour);
            if (own >= (1 << c.bits) || own == c.transparent) own = -1;
            choices[i++] = {static_cast<std::int16_t>(c.transparent),
                            static_cast<std::int16_t>(own)};
          }
        }
      }
      ChosenPixels pixels = BestWay(choices, static_cast<std::size_t>(rect.width), c.bits);
      const std::uint64_t bytes = pixels.bytes + (c.local ? 3u << c.bits : 0u);
      if (!interlace) {
        c.pixels = std::move(pixels);
        c.bytes = bytes;
      } else if (bytes < c.bytes) {
        Candidate other = c;
        other.pixels = std::move(pixels);
        other.bytes = bytes;
        other.interlaced = true;
        interlaced.push_back(std::move(other));
      }
    }
  }
  for (Candidate& c : interlaced) candidates.push_back(std::move(c));
  const Candidate& best =
      *std::min_element(candidates.begin(), candidates.end(),
                        [](const Candidate& a, const Candidate& b) { return a.bytes < b.bytes; });
  if (best.table.approximated) ++approximated_;
  ColorMapObject* map =
      best.local ? MakeMap(best.table.entries, best.transparent == NO_TRANSPARENT_COLOR ? 0 : 1)
                 : nullptr;
  if (best.local) ++local_tables_;
  ++images_;

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = best.transparent;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  const bool described =
      EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
          GIF_ERROR &&
      PutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, best.interlaced, map,
                   best.local ? nullptr : CodeSizeMap(best.bits));
  if (map != nullptr) GifFreeMapObject(map);
  if (!described) Fail("frame", gif_->Error);

  std::vector<GifPixelType> line(static_cast<std::size_t>(rect.width));
  for (int y = 0; y < rect.height; ++y) {
    const std::uint8_t* row = best.pixels.indices.data() + static_cast<std::size_t>(y) * rect.width;
    std::copy(row, row + rect.width, line.begin());
    if (EGifPutLine(gif_, line.data(), rect.width) == GIF_ERROR) Fail("pixels", gif_->Error);
  }
}

void GifWriter::End() {
  int error = 0;
  GifFileType* gif = gif_;
  gif_ = nullptr;
  if (EGifCloseFile(gif, &error) == GIF_ERROR) Fail("close", error);
}

}  // namespace record
