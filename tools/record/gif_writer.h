// An animated GIF of the screen: GIF89a, looping for ever, each stored frame only the rectangle
// that changed since the one before, with a local colour table of the colours it uses.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

struct GifFileType;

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

  // Each call throws std::runtime_error when giflib or the file fails.
  void Begin();
  // `rgb` is width x height packed RGB24; `delay` in hundredths of a second.
  void AddFrame(const std::uint8_t* rgb, int delay);
  void End();

  std::uint64_t frames() const { return frames_; }
  // Stored frames with more colours than a table holds, drawn with the nearest ones kept.
  std::uint64_t approximated_frames() const { return approximated_; }

 private:
  struct Rect {
    int left, top, width, height;
  };
  Rect ChangedRect(const std::uint8_t* rgb) const;
  bool Changed(const std::uint8_t* rgb, std::size_t pixel) const;

  std::FILE* out_;
  int width_;
  int height_;
  GifFileType* gif_ = nullptr;
  std::vector<std::uint8_t> previous_;
  std::uint64_t frames_ = 0;
  std::uint64_t approximated_ = 0;
};

}  // namespace record
