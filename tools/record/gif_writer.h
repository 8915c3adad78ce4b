// An animated GIF of the screen: GIF89a, looping for ever, each stored frame only the rectangle
// that changed since the one before, its unchanged pixels transparent or drawn as LZW packs
// them best, its rows in order or interlaced, with the shared colour table or one of its own,
// whichever is smallest.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/record/gif_colours.h"

struct GifFileType;
struct ColorMapObject;

namespace record {

// The GIF's clock. Mode 13h refreshes at 25.175 MHz / (800 x 449) = 70.086 Hz; a GIF counts in
// hundredths of a second. The time at which VGA frame n starts, rounded to a hundredth, makes
// the delays: each is the difference of two such times, so the rounding never adds up.
std::uint64_t HundredthsAtFrame(std::uint64_t vga_frame);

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
  // Stores rows of a frame as one image: the ways it could be stored are weighed, and the
  // smallest is written.
  void WriteImage(const std::uint8_t* rgb, const ChangedArea& rect,
                  std::vector<std::uint32_t> colours, int delay);
  // The steps. A candidate is one way to store an image: a colour table, its transparent index
  // and code size, the row order, and the pixels as LZW packs them best with those.
  struct Candidate;
  bool AnyUnchanged(const std::uint8_t* rgb, const ChangedArea& rect) const;
  std::vector<Candidate> Candidates(const std::uint8_t* rgb, const ChangedArea& rect,
                                    std::vector<std::uint32_t> colours, bool any_unchanged) const;
  Candidate SharedCandidate(const std::uint8_t* rgb, const ChangedArea& rect,
                            const std::vector<std::uint32_t>& colours, bool any_unchanged) const;
  void ChoosePixelsOf(const std::uint8_t* rgb, const ChangedArea& rect,
                      std::vector<Candidate>& candidates) const;
  void PutImage(const Candidate& image, const ChangedArea& rect, int delay);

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
