// The PNG writer on libpng, and the numbered file names.
#include "tools/common/png_writer.h"

#include <png.h>

#include <csetjmp>
#include <stdexcept>

namespace tools {
namespace {

// Carries the output file through libpng's io pointer to WriteBytes and Flush.
struct PngCalls {
  std::FILE* out;
};

void WriteBytes(png_structp png, png_bytep bytes, png_size_t length) {
  auto* calls = static_cast<PngCalls*>(png_get_io_ptr(png));
  // png_error longjmps to the setjmp in WritePng, which frees the structs and throws instead of
  // returning here.
  if (std::fwrite(bytes, 1, length, calls->out) != length) png_error(png, "write failed");
}

void Flush(png_structp png) {
  auto* calls = static_cast<PngCalls*>(png_get_io_ptr(png));
  std::fflush(calls->out);
}

// Walks a pattern: calls `text` for plain characters and `number` for the frame number's
// width (0 when unpadded). Gives false at a '%' it does not know.
template <typename Text, typename Number>
bool WalkPattern(const std::string& pattern, Text text, Number number) {
  // Counts the number conversions seen; the pattern is accepted only with exactly one, so "a.png"
  // and "%d%d" both give false.
  int numbers = 0;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      text(pattern[i]);
      continue;
    }
    if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
      text('%');
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    int width = 0;
    // A width is read only for a '0' then a digit 1..9, so "%5d" and "%00d" stop at the 'd' check
    // and give false.
    if (j + 1 < pattern.size() && pattern[j] == '0' && pattern[j + 1] >= '1' &&
        pattern[j + 1] <= '9') {
      width = pattern[j + 1] - '0';
      j += 2;
    }
    if (j >= pattern.size() || pattern[j] != 'd') return false;
    number(width);
    ++numbers;
    i = j;
  }
  return numbers == 1;
}

}  // namespace

void WritePng(std::FILE* out, const std::uint8_t* rgb, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) throw std::runtime_error("PNG: out of memory");
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    throw std::runtime_error("PNG: out of memory");
  }
  PngCalls calls{out};
  // Any libpng error from here on, including a failed write, lands here with the structs still
  // allocated.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("PNG: the file could not be written");
  }
  png_set_write_fn(png, &calls, WriteBytes, Flush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    // Rows are packed with no padding, width * 3 bytes apart; size_t keeps the offset from
    // overflowing int.
    png_write_row(png, rgb + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3);
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
}

bool IsFramePattern(const std::string& name) {
  return WalkPattern(
      name, [](char) {}, [](int) {});
}

std::string FrameFileName(const std::string& pattern, std::uint64_t frame) {
  std::string name;
  // The walk's result is not checked, so a pattern IsFramePattern rejects yields only the text
  // before the stop.
  WalkPattern(
      pattern, [&](char c) { name += c; },
      [&](int width) {
        std::string digits = std::to_string(frame);
        // Zeros pad up to the width and never cut: frame 7 with "%03d" gives "007", frame 1234
        // gives "1234".
        if (static_cast<int>(digits.size()) < width) {
          digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
        }
        name += digits;
      });
  return name;
}

}  // namespace tools
