// The GIF writer on giflib's sequential interface.
#include "tools/record/gif_writer.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>

namespace record {
namespace {

// 100 x 800 x 449 / 25,175,000 hundredths a frame, reduced.
constexpr std::uint64_t kHundredthsNum = 7184;
constexpr std::uint64_t kHundredthsDen = 5035;

constexpr std::uint8_t kLoopForever[3] = {0x01, 0x00, 0x00};  // sub-block 1, loop count 0

int WriteToFile(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* file = static_cast<std::FILE*>(gif->UserData);
  return static_cast<int>(std::fwrite(bytes, 1, static_cast<std::size_t>(length), file));
}

std::uint32_t Pack(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

int TableSize(int entries) {
  int size = 2;
  while (size < entries) size *= 2;
  return size;
}

int Distance(std::uint32_t a, std::uint32_t b) {
  int sum = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d = static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
    sum += d * d;
  }
  return sum;
}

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
};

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

ColourTable SharedTable(const std::vector<std::uint32_t>& shared) {
  ColourTable table;
  table.entries = shared;
  for (std::size_t i = 0; i < shared.size(); ++i) {
    table.index_of.push_back({shared[i], static_cast<int>(i)});
  }
  return table;
}

bool Holds(const std::vector<std::uint32_t>& sorted, const std::vector<std::uint32_t>& colours) {
  for (const std::uint32_t colour : colours) {
    if (!std::binary_search(sorted.begin(), sorted.end(), colour)) return false;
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
  const char* text = GifErrorString(code);
  throw std::runtime_error(std::string("GIF ") + what + ": " + (text ? text : "giflib error"));
}

}  // namespace

std::uint64_t HundredthsAtFrame(std::uint64_t vga_frame) {
  return (2 * vga_frame * kHundredthsNum + kHundredthsDen) / (2 * kHundredthsDen);
}

ColourCensus::ColourCensus(int width, int height) : width_(width), height_(height) {}

void ColourCensus::Add(const std::uint8_t* rgb) {
  std::vector<std::uint32_t> colours;
  const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  for (std::size_t p = 0; p < pixels; ++p) {
    if (previous_.empty() || std::memcmp(rgb + 3 * p, previous_.data() + 3 * p, 3) != 0) {
      colours.push_back(Pack(rgb + 3 * p));
    }
  }
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  for (const std::uint32_t colour : colours) ++frames_using_[colour];
  previous_.assign(rgb, rgb + 3 * pixels);
}

std::vector<std::uint32_t> ColourCensus::Colours() const {
  std::vector<std::pair<std::uint32_t, std::uint64_t>> ranked(frames_using_.begin(),
                                                              frames_using_.end());
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (ranked.size() > 255) ranked.resize(255);
  std::vector<std::uint32_t> colours;
  for (const auto& [colour, frames] : ranked) colours.push_back(colour);
  std::sort(colours.begin(), colours.end());
  return colours;
}

GifWriter::GifWriter(std::FILE* out, int width, int height)
    : out_(out), width_(width), height_(height) {}

GifWriter::~GifWriter() {
  if (gif_ != nullptr) {
    int error = 0;
    EGifCloseFile(gif_, &error);
  }
}

void GifWriter::ShareColours(std::vector<std::uint32_t> colours) {
  // One entry stays free for the transparent index.
  if (colours.size() > 255) colours.resize(255);
  shared_ = std::move(colours);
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

GifWriter::Rect GifWriter::ChangedRect(const std::uint8_t* rgb) const {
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

std::vector<std::uint32_t> GifWriter::ChangedColours(const std::uint8_t* rgb, const Rect& rect,
                                                     int top, int bottom) const {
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
  const Rect rect = ChangedRect(rgb);
  const std::size_t capacity = previous_.empty() ? 256 : 255;
  // Bands of whole rows, each as tall as its colours allow (one row at least).
  int top = rect.top;
  std::vector<std::uint32_t> band;
  for (int y = rect.top; y < rect.top + rect.height; ++y) {
    std::vector<std::uint32_t> row = ChangedColours(rgb, rect, y, y + 1);
    std::vector<std::uint32_t> joined;
    std::set_union(band.begin(), band.end(), row.begin(), row.end(), std::back_inserter(joined));
    if (joined.size() > capacity && y > top) {
      WriteImage(rgb, {rect.left, top, rect.width, y - top}, std::move(band), 0);
      top = y;
      joined = std::move(row);
    }
    band = std::move(joined);
  }
  WriteImage(rgb, {rect.left, top, rect.width, rect.top + rect.height - top}, std::move(band),
             delay);
  previous_.assign(rgb, rgb + static_cast<std::size_t>(width_) * height_ * 3);
  ++frames_;
  if (std::ferror(out_)) throw std::runtime_error("GIF: the file could not be written");
}

void GifWriter::WriteImage(const std::uint8_t* rgb, const Rect& rect,
                           std::vector<std::uint32_t> colours, int delay) {
  // After the first frame, pixels that did not change may be left transparent: the frame
  // before shows through, so only the changed ones need colours of their own.
  const bool first = previous_.empty();
  const bool shared = !shared_.empty() && Holds(shared_, colours);
  const ColourTable table =
      shared ? SharedTable(shared_) : MakeTable(std::move(colours), first ? 256 : 255);
  if (table.approximated) ++approximated_;
  const int transparent = first ? NO_TRANSPARENT_COLOR : static_cast<int>(table.entries.size());
  ColorMapObject* map = shared ? nullptr : MakeMap(table.entries, first ? 0 : 1);
  if (!shared) ++local_tables_;
  ++images_;

  GraphicsControlBlock control{};
  control.DisposalMode = DISPOSE_DO_NOT;
  control.UserInputFlag = false;
  control.DelayTime = delay;
  control.TransparentColor = transparent;
  GifByteType extension[4];
  const std::size_t length = EGifGCBToExtension(&control, extension);
  const bool described =
      EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension) !=
          GIF_ERROR &&
      EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, map) != GIF_ERROR;
  if (map != nullptr) GifFreeMapObject(map);
  // giflib keeps its own copy of a local table only to set up the compressor, and drops it
  // without freeing when the next image has none: free it here, once it has done its work.
  if (gif_->Image.ColorMap != nullptr) {
    GifFreeMapObject(gif_->Image.ColorMap);
    gif_->Image.ColorMap = nullptr;
  }
  if (!described) Fail("frame", gif_->Error);

  std::vector<GifPixelType> line(static_cast<std::size_t>(rect.width));
  for (int y = rect.top; y < rect.top + rect.height; ++y) {
    // An unchanged pixel carries on the run it stands in (transparent, or the same colour as
    // the pixel before it when that colour is its own), which packs better than breaking it.
    int run = transparent;
    for (int x = 0; x < rect.width; ++x) {
      const std::size_t pixel = static_cast<std::size_t>(y) * width_ + rect.left + x;
      const std::uint32_t colour = Pack(rgb + 3 * pixel);
      int index;
      if (Changed(rgb, pixel)) {
        index = table.Find(colour);
      } else if (run != transparent && table.entries[static_cast<std::size_t>(run)] == colour) {
        index = run;
      } else {
        index = transparent;
      }
      line[static_cast<std::size_t>(x)] = static_cast<GifPixelType>(index);
      run = index;
    }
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
