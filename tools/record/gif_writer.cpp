// The GIF writer on giflib's sequential interface.
#include "tools/record/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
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
      if (Changed(rgb, pixel)) colours.push_back(PackRgb(rgb + 3 * pixel));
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

struct GifWriter::Candidate {
  ColourTable table;
  bool local = false;  // the table goes with the image; else the shared one
  int transparent = NO_TRANSPARENT_COLOR;
  int bits = 8;  // the code size
  bool interlaced = false;
  ChosenPixels pixels;
  std::uint64_t bytes = 0;  // the image data, and the table when it is the image's own
};

void GifWriter::WriteImage(const std::uint8_t* rgb, const ChangedArea& rect,
                           std::vector<std::uint32_t> colours, int delay) {
  std::vector<Candidate> candidates =
      Candidates(rgb, rect, std::move(colours), AnyUnchanged(rgb, rect));
  ChoosePixelsOf(rgb, rect, candidates);
  const Candidate& best =
      *std::min_element(candidates.begin(), candidates.end(),
                        [](const Candidate& a, const Candidate& b) { return a.bytes < b.bytes; });
  PutImage(best, rect, delay);
}

// After the first frame, pixels that did not change may be left transparent: the frame before
// shows through. Such a pixel may as well be drawn in its colour when the table has it; which
// of the two packs better is left to the LZW model.
bool GifWriter::AnyUnchanged(const std::uint8_t* rgb, const ChangedArea& rect) const {
  for (int y = rect.top; y < rect.top + rect.height; ++y) {
    for (int x = rect.left; x < rect.left + rect.width; ++x) {
      if (!Changed(rgb, static_cast<std::size_t>(y) * width_ + x)) return true;
    }
  }
  return false;
}

// The shared table when it holds the colours, and a table of the image's own colours: the
// smaller table makes shorter codes, which may pay for its bytes. Rows in order; the pixels
// not chosen yet.
std::vector<GifWriter::Candidate> GifWriter::Candidates(const std::uint8_t* rgb,
                                                        const ChangedArea& rect,
                                                        std::vector<std::uint32_t> colours,
                                                        bool any_unchanged) const {
  std::vector<Candidate> candidates;
  if (!shared_.empty() && Holds(shared_table_, colours)) {
    candidates.push_back(SharedCandidate(rgb, rect, colours, any_unchanged));
  }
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
  return candidates;
}

// The most used colours come first in the shared table: an image of those needs only the low
// indices, and its codes can start as short as they need (the image's code size is its own).
// The transparent index is the lowest one it does not draw with, or another that fits the
// same codes and that more unchanged pixels have as their own colour: those pixels are then
// one symbol either way.
GifWriter::Candidate GifWriter::SharedCandidate(const std::uint8_t* rgb, const ChangedArea& rect,
                                                const std::vector<std::uint32_t>& colours,
                                                bool any_unchanged) const {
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
    const int limit = 1 << std::max(2, BitsOf(highest + 1));
    std::vector<std::uint32_t> unchanged_with(static_cast<std::size_t>(limit), 0);
    for (int y = rect.top; y < rect.top + rect.height; ++y) {
      for (int x = rect.left; x < rect.left + rect.width; ++x) {
        const std::size_t pixel = static_cast<std::size_t>(y) * width_ + x;
        if (Changed(rgb, pixel)) continue;
        const int own = shared_table_.FindExact(PackRgb(rgb + 3 * pixel));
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
  return shared;
}

// Each candidate's pixels with its rows in order, and again interlaced; an interlaced one
// that is smaller joins the candidates, after the others.
void GifWriter::ChoosePixelsOf(const std::uint8_t* rgb, const ChangedArea& rect,
                               std::vector<Candidate>& candidates) const {
  std::vector<PixelChoice> choices(static_cast<std::size_t>(rect.width) * rect.height);
  std::vector<Candidate> interlaced;
  for (Candidate& c : candidates) {
    for (const bool interlace : {false, true}) {
      // Changed pixels in their colour's index; the others transparent, or in their own colour
      // where the table has it within the code size.
      std::size_t i = 0;
      for (const int row : RowOrder(rect.height, interlace)) {
        const int y = rect.top + row;
        for (int x = rect.left; x < rect.left + rect.width; ++x) {
          const std::size_t pixel = static_cast<std::size_t>(y) * width_ + x;
          const std::uint32_t colour = PackRgb(rgb + 3 * pixel);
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
}

// The image's control block (delay, transparent index), its descriptor with its table or code
// size, and its rows.
void GifWriter::PutImage(const Candidate& image, const ChangedArea& rect, int delay) {
  if (image.table.approximated) ++approximated_;
  ColorMapObject* map =
      image.local ? MakeMap(image.table.entries, image.transparent == NO_TRANSPARENT_COLOR ? 0 : 1)
                  : nullptr;
  if (image.local) ++local_tables_;
  ++images_;

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = image.transparent;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  const bool described =
      EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
          GIF_ERROR &&
      PutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, image.interlaced, map,
                   image.local ? nullptr : CodeSizeMap(image.bits));
  if (map != nullptr) GifFreeMapObject(map);
  if (!described) Fail("frame", gif_->Error);

  std::vector<GifPixelType> line(static_cast<std::size_t>(rect.width));
  for (int y = 0; y < rect.height; ++y) {
    const std::uint8_t* row =
        image.pixels.indices.data() + static_cast<std::size_t>(y) * rect.width;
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
