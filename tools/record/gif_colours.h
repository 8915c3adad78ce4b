// The colours of a GIF recording: the census of the colours its frames change pixels to and
// the order of the shared table made from it (few frames need the high indices, so their codes
// are shorter), and the table of one image's own colours.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace record {

// A colour as 0xRRGGBB, from three bytes of RGB24.
inline std::uint32_t PackRgb(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}
// The entries of a GIF colour table with room for `entries`: a power of two, 2 at least.
int TableSize(int entries);
// The bits of an index into a table of `table_size` entries.
int BitsOf(int table_size);

// Gathers the colours a recording's stored frames change pixels to, so that one colour table
// can serve most of its frames.
class ColourCensus {
 public:
  ColourCensus(int width, int height);
  // `rgb` is the next stored frame (width x height RGB24).
  void Add(const std::uint8_t* rgb);
  // The colours that the most frames use, at most 255 (a table keeps one entry for the
  // transparent index), in the order for the table: few frames need the high indices.
  std::vector<std::uint32_t> Colours() const;

 private:
  int width_;
  int height_;
  std::unordered_map<std::uint32_t, std::uint64_t> frames_using_;
  // Frames that change pixels to the same colours count as one group, so the census stays as
  // large as the recording's different colour sets, not as long as the recording: the intro
  // repeats itself, and frames with the same colours are weighed together by the table order
  // anyway. Each group's weight: the bytes LZW packs its frames' changed rectangles in.
  std::map<std::vector<std::uint32_t>, std::uint64_t> groups_;  // by the colours, ascending
  std::vector<std::uint8_t> previous_;
};

// The colours of a stored frame and the table index of each. Sorted by colour, so that the
// same picture always gives the same bytes.
struct ColourTable {
  std::vector<std::uint32_t> entries;                   // the table, in index order
  std::vector<std::pair<std::uint32_t, int>> index_of;  // every colour met -> its index
  bool approximated = false;

  int Find(std::uint32_t colour) const {
    auto it = std::lower_bound(index_of.begin(), index_of.end(), std::make_pair(colour, -1));
    return it->second;
  }
  // The index of exactly this colour, or -1.
  int FindExact(std::uint32_t colour) const {
    auto it = std::lower_bound(index_of.begin(), index_of.end(), std::make_pair(colour, -1));
    if (it == index_of.end() || it->first != colour) return -1;
    return entries[static_cast<std::size_t>(it->second)] == colour ? it->second : -1;
  }
};

// Keeps every colour when they fit; otherwise the most used ones, each other colour drawn with
// the nearest kept one. `colours` holds a colour once for each use.
ColourTable MakeTable(std::vector<std::uint32_t> colours, std::size_t capacity);
// A table in the order given (the shared one: the most used colours first).
ColourTable TableInOrder(const std::vector<std::uint32_t>& colours);
// Whether the table has each of the colours exactly.
bool Holds(const ColourTable& table, const std::vector<std::uint32_t>& colours);

}  // namespace record
