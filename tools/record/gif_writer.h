// An animated GIF of the screen: GIF89a, looping for ever, each stored frame only the rectangle
// that changed since the one before, its unchanged pixels transparent or drawn as LZW packs
// them best, its rows in order or interlaced, with the shared colour table or one of its own,
// whichever is smallest.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

struct GifFileType;
struct ColorMapObject;

namespace record {

// The GIF's clock. Mode 13h refreshes at 25.175 MHz / (800 x 449) = 70.086 Hz; a GIF counts in
// hundredths of a second. The time at which VGA frame n starts, rounded to a hundredth, makes
// the delays: each is the difference of two such times, so the rounding never adds up.
std::uint64_t HundredthsAtFrame(std::uint64_t vga_frame);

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

class GifWriter {
 public:
  // `out` stays the caller's; the writer only appends to it.
  GifWriter(std::FILE* out, int width, int height);
  GifWriter(const GifWriter&) = delete;
  GifWriter& operator=(const GifWriter&) = delete;
  ~GifWriter();

  // Before Begin: colours for the global table in its order (at most 255). Frames whose
  // colours it holds need no table of their own.
  void ShareColours(std::vector<std::uint32_t> colours);

  // The shortest delay an image is given (2 by default: browsers show shorter ones as 10).
  void SetShortestDelay(int hundredths) { shortest_delay_ = hundredths; }

  // Each call throws std::runtime_error when giflib or the file fails.
  void Begin();
  // `rgb` is width x height packed RGB24; `delay` in hundredths of a second. A frame with more
  // colours than one table holds is stored as bands of rows, each with its own table. A viewer
  // shows every image for its own delay, so no image has a delay below the shortest: each band
  // but the last is shown for the shortest delay, and that time is taken back from the delays
  // of the images that follow (never below the shortest), so the delays keep adding up to the
  // time they are given.
  void AddFrame(const std::uint8_t* rgb, int delay);
  void End();

  std::uint64_t frames() const { return frames_; }
  // Stored frames with more colours than a table holds, drawn with the nearest ones kept.
  std::uint64_t approximated_frames() const { return approximated_; }
  // Images that carry a colour table of their own, and images in all (a frame may take several).
  std::uint64_t local_tables() const { return local_tables_; }
  std::uint64_t images() const { return images_; }

 private:
  // The rectangle of a frame that is stored, in pixels of the picture.
  struct ChangedArea {
    int left, top, width, height;
  };
  ChangedArea FindChangedArea(const std::uint8_t* rgb) const;
  bool Changed(const std::uint8_t* rgb, std::size_t pixel) const;
  // The colours of the changed pixels in rows [top, bottom) of `rect`.
  std::vector<std::uint32_t> ChangedColours(const std::uint8_t* rgb, const ChangedArea& rect,
                                            int top, int bottom) const;
  void WriteImage(const std::uint8_t* rgb, const ChangedArea& rect,
                  std::vector<std::uint32_t> colours, int delay);

  std::FILE* out_;
  int width_;
  int height_;
  GifFileType* gif_ = nullptr;
  std::vector<std::uint8_t> previous_;
  // A table of 2^bits entries that only tells giflib an image's code size.
  ColorMapObject* CodeSizeMap(int bits);

  std::vector<std::uint32_t> shared_;  // the shared table, most used colours first
  ColourTable shared_table_;
  std::array<ColorMapObject*, 9> code_size_maps_{};
  int shortest_delay_ = 2;
  int owed_ = 0;  // hundredths shown by bands and not yet taken back
  std::uint64_t frames_ = 0;
  std::uint64_t local_tables_ = 0;
  std::uint64_t images_ = 0;
  std::uint64_t approximated_ = 0;
};

}  // namespace record
