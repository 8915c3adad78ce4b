// The GIF recording's colours: the census, the shared table's order, an image's own table.
#include "tools/record/gif_colours.h"

#include <array>
#include <bitset>
#include <cstring>

#include "tools/record/lzw_choice.h"

namespace record {
namespace {

int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

}  // namespace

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

namespace {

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

}  // namespace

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

ColourCensus::ColourCensus(int width, int height) : width_(width), height_(height) {}

void ColourCensus::Add(const std::uint8_t* rgb) {
  std::vector<std::uint32_t> colours;
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  int left = width_, right = -1, top = height_, bottom = -1;
  for (std::size_t p = 0; p < pixels; ++p) {
    if (previous_.empty() || std::memcmp(rgb + 3 * p, previous_.data() + 3 * p, 3) != 0) {
      colours.push_back(PackRgb(rgb + 3 * p));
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
            const auto it = std::lower_bound(colours.begin(), colours.end(), PackRgb(rgb + 3 * p));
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

}  // namespace record
