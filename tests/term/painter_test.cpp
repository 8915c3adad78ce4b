// The painter's bytes read back by real decoders: libvterm's terminal state machine for the
// symbol modes, libsixel for sixel, the kitty protocol's own rules for kitty. What matters is
// that the terminal, fed frame after frame of changes only, shows what a fresh full drawing
// of the same frame shows, and that the picture is the intro's.
#include "host/term/painter.h"

#include <gtest/gtest.h>
#include <sixel/sixel.h>
#include <vterm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/geometry.h"
#include "host/scaler.h"
#include "host/term/letters.h"
#include "intro/flyin.h"
#include "intro/scene.h"
#include "tools/common/headless_machine.h"

namespace host::term {
namespace {

struct Snapshot {
  std::vector<std::uint8_t> pixels;
  platform::DacTable dac{};
};

// The intro's first `count` frames, run once for all the tests.
const std::vector<Snapshot>& Frames() {
  static const std::vector<Snapshot> frames = [] {
    constexpr std::uint64_t kCount = 400;
    std::vector<Snapshot> out;
    host::HeadlessHost host;
    host.SetFrameHandler([&out](const host::Frame& frame) {
      out.push_back(
          {std::vector<std::uint8_t>(frame.pixels, frame.pixels + platform::kDisplayBytes),
           *frame.dac});
      if (frame.number == kCount) platform::Exit(0);
    });
    tools::BootHeadless(host);
    platform::RunProgram(intro::RunIntro);
    return out;
  }();
  return frames;
}

// A terminal screen as libvterm keeps it.
class VtScreen {
 public:
  VtScreen(int columns, int rows, bool utf8) : columns_(columns), rows_(rows) {
    vt_ = vterm_new(rows, columns);
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~VtScreen() { vterm_free(vt_); }
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(const std::string& bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

  struct Cell {
    std::uint32_t symbol = 0;
    std::uint32_t fg = 0;  // 0xRRGGBB, or kDefault
    std::uint32_t bg = 0;
    bool bold = false;
  };
  static constexpr std::uint32_t kDefault = 0xFF000000u;

  Cell At(int x, int y) const {
    VTermScreenCell c{};
    vterm_screen_get_cell(screen_, VTermPos{y, x}, &c);
    Cell out;
    out.symbol = c.chars[0] == 0 ? ' ' : c.chars[0];
    out.fg = Rgb(c.fg, true);
    out.bg = Rgb(c.bg, false);
    out.bold = c.attrs.bold != 0;
    return out;
  }

  // The first cell that differs from `other` (a space's foreground does not show), described.
  std::string Difference(const VtScreen& other) const {
    for (int y = 0; y < rows_; ++y) {
      for (int x = 0; x < columns_; ++x) {
        const Cell a = At(x, y);
        const Cell b = other.At(x, y);
        const bool fg_shows = a.symbol != ' ';
        if (a.symbol != b.symbol || a.bg != b.bg ||
            (fg_shows && (a.fg != b.fg || a.bold != b.bold))) {
          char text[200];
          std::snprintf(text, sizeof text,
                        "cell %d,%d: U+%04X fg %06X bg %06X%s, expected U+%04X fg %06X bg %06X%s",
                        x, y, b.symbol, b.fg, b.bg, b.bold ? " bold" : "", a.symbol, a.fg, a.bg,
                        a.bold ? " bold" : "");
          return text;
        }
      }
    }
    return {};
  }

 private:
  std::uint32_t Rgb(VTermColor colour, bool foreground) const {
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
      return kDefault;
    }
    vterm_screen_convert_color_to_rgb(screen_, &colour);
    return static_cast<std::uint32_t>(colour.rgb.red) << 16 |
           static_cast<std::uint32_t>(colour.rgb.green) << 8 | colour.rgb.blue;
  }

  int columns_;
  int rows_;
  VTerm* vt_;
  VTermScreen* screen_;
};

struct SymbolCase {
  Mode mode;
  int columns, rows;
};

class SymbolModeTest : public testing::TestWithParam<SymbolCase> {};

// Changes only, frame after frame, leave the terminal as a fresh full drawing does.
TEST_P(SymbolModeTest, ChangesOnlyShowWhatAFullDrawingShows) {
  const SymbolCase c = GetParam();
  const bool utf8 = c.mode != Mode::kCp437;
  const CellRect picture = LayoutPicture(c.columns, c.rows, {});
  Painter painter;
  painter.Configure(c.mode, picture, {});
  VtScreen screen(c.columns, c.rows, utf8);
  std::size_t first_bytes = 0;
  std::size_t later_bytes = 0;
  const auto& frames = Frames();
  // The same frames into a second painter, which draws the whole screen afresh now and then:
  // what it knows of the letters that have landed is the same.
  Painter fresh;
  fresh.Configure(c.mode, picture, {});
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string out;
    painter.Paint(frames[i].pixels.data(), frames[i].dac, out);
    (i == 0 ? first_bytes : later_bytes) += out.size();
    screen.Feed(out);
    std::string full;
    if (i % 50 == 49) fresh.Invalidate();
    fresh.Paint(frames[i].pixels.data(), frames[i].dac, full);
    if (i % 50 != 49) continue;
    VtScreen expected(c.columns, c.rows, utf8);
    expected.Feed(full);
    const std::string difference = expected.Difference(screen);
    ASSERT_EQ(difference, "") << "after frame " << i + 1;
  }
  // The same frame again sends nothing.
  std::string again;
  painter.Paint(frames.back().pixels.data(), frames.back().dac, again);
  EXPECT_EQ(again, "");
  // Most frames change a ball's worth of cells, far less than the whole picture.
  EXPECT_LT(later_bytes / (frames.size() - 1), first_bytes / 10)
      << "first frame " << first_bytes << " bytes, later ones " << later_bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Modes, SymbolModeTest,
    testing::Values(SymbolCase{Mode::kTruecolor, 160, 50}, SymbolCase{Mode::kTruecolor, 80, 25},
                    SymbolCase{Mode::k256, 80, 25}, SymbolCase{Mode::k16, 80, 25},
                    SymbolCase{Mode::k8, 80, 25}, SymbolCase{Mode::kCp437, 80, 25}),
    [](const testing::TestParamInfo<SymbolCase>& info) {
      return std::string(TermModeName(info.param.mode)) == "256"
                 ? "c256_" + std::to_string(info.param.columns)
                 : std::string(TermModeName(info.param.mode)) + "_" +
                       std::to_string(info.param.columns);
    });

bool Bluish(std::uint32_t rgb) {
  const int r = static_cast<int>(rgb >> 16 & 0xFF);
  const int g = static_cast<int>(rgb >> 8 & 0xFF);
  const int b = static_cast<int>(rgb & 0xFF);
  return rgb != VtScreen::kDefault && b > 60 && b > r + 20 && b > g;
}
bool Dark(std::uint32_t rgb) {
  return rgb == VtScreen::kDefault ||
         ((rgb >> 16 & 0xFF) < 40 && (rgb >> 8 & 0xFF) < 40 && (rgb & 0xFF) < 40);
}

// The logo (the backdrop's box 77..220 x 115..178) is blue; the text area above it is dark at
// first and has letters once a few hundred frames have gone.
TEST(SymbolPictureTest, LogoBluesBelowLettersAbove) {
  for (Mode mode : {Mode::kTruecolor, Mode::k16}) {
    SCOPED_TRACE(std::string(TermModeName(mode)));
    const CellRect picture = LayoutPicture(80, 25, {});
    auto screen_after = [&](std::size_t frame) {
      Painter painter;
      painter.Configure(mode, picture, {});
      std::string out;
      painter.Paint(Frames()[frame].pixels.data(), Frames()[frame].dac, out);
      auto screen = std::make_unique<VtScreen>(80, 25, true);
      screen->Feed(out);
      return screen;
    };
    const int text_bottom = picture.y + 100 * picture.rows / 200;
    auto first = screen_after(1);
    int logo_cells = 0;
    int blue_cells = 0;
    for (int y = picture.y + 118 * picture.rows / 200; y < picture.y + 176 * picture.rows / 200;
         ++y) {
      for (int x = picture.x + 80 * picture.columns / 320;
           x < picture.x + 218 * picture.columns / 320; ++x) {
        const auto cell = first->At(x, y);
        ++logo_cells;
        if (Bluish(cell.bg) || (cell.symbol != ' ' && Bluish(cell.fg))) ++blue_cells;
      }
    }
    EXPECT_GT(blue_cells * 5, logo_cells * 2)
        << blue_cells << " of " << logo_cells << " logo cells blue";
    auto lit_above = [&](const VtScreen& s) {
      int lit = 0;
      for (int y = picture.y; y < text_bottom; ++y) {
        for (int x = picture.x; x < picture.x + picture.columns; ++x) {
          const auto cell = s.At(x, y);
          if (!Dark(cell.bg) || (cell.symbol != ' ' && !Dark(cell.fg))) ++lit;
        }
      }
      return lit;
    };
    // The first frame: the ball alone above the logo.
    EXPECT_LT(lit_above(*first), 12);
    EXPECT_GT(lit_above(*screen_after(Frames().size() - 1)), 30);
  }
}

// The page's text in a row of the screen, spaces and block symbols left out, as CP437 bytes.
std::string RowText(const VtScreen& screen, int columns, int row) {
  std::string text;
  for (int x = 0; x < columns; ++x) {
    const std::uint32_t symbol = screen.At(x, row).symbol;
    int code = -1;
    for (int c = 0x21; c < 0x100 && code < 0; ++c) {
      if (Cp437ToUnicode(static_cast<std::uint8_t>(c)) == symbol) code = c;
    }
    if ((code > 0x20 && code < 0x7F) || code == 0xFE) text += static_cast<char>(code);
  }
  return text;
}

// A CP437 stream as UTF-8, as a BBS terminal reads it (escape sequences are ASCII).
std::string Cp437ToUtf8(const std::string& bytes) {
  std::string out;
  for (const char ch : bytes) {
    const auto byte = static_cast<std::uint8_t>(ch);
    const char32_t c = byte < 0x80 ? byte : Cp437ToUnicode(byte);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Where the cells are too coarse for block letters, the page's letters go as characters: once
// the first page is written, each of its lines stands on a row of its own, in order, as text
// (the page's last letter is on the screen for one frame only and stays a picture).
TEST(WordsTest, EachLineOfTheFirstPageOnARowOfItsOwn) {
  struct WordsCase {
    Mode mode;
    int columns, rows;
    CellPixels shape;
  };
  for (const WordsCase& c :
       {WordsCase{Mode::kCp437, 80, 25, kDosTextCell}, WordsCase{Mode::kTruecolor, 80, 24, {}},
        WordsCase{Mode::k16, 80, 25, {}}}) {
    SCOPED_TRACE(std::string(TermModeName(c.mode)) + " " + std::to_string(c.columns) + "x" +
                 std::to_string(c.rows));
    Painter painter;
    painter.Configure(c.mode, LayoutPicture(c.columns, c.rows, c.shape), {});
    VtScreen screen(c.columns, c.rows, true);
    std::uint64_t last_frame = 0;
    host::HeadlessHost host;
    host.SetFrameHandler([&](const host::Frame& shown) {
      const std::uint64_t frame = shown.number;
      // The first page's last frame (the orbit is built by the first).
      if (frame == 1) {
        last_frame = 1 + intro::TimePage(intro::TextPages[0], intro::kPageStartOrbitIndex).frames;
      }
      // Every fourth frame, as a slow line shows them; the others only looked at.
      if (frame % 4 == 0 || frame == last_frame) {
        std::string out;
        painter.Paint(platform::DisplayMemory(), platform::Dac(), out);
        screen.Feed(c.mode == Mode::kCp437 ? Cp437ToUtf8(out) : out);
      } else {
        painter.Observe(platform::DisplayMemory());
      }
      if (frame == last_frame) platform::Exit(0);
    });
    tools::BootHeadless(host);
    platform::RunProgram(intro::RunIntro);

    std::vector<std::string> lines;
    for (const auto& line : intro::TextPages[0]) {
      std::string text;
      for (int k = 1; k <= line[0]; ++k) {
        if (line[k] != ' ') text += static_cast<char>(line[k]);
      }
      if (!text.empty()) lines.push_back(text);
    }
    lines.back().pop_back();
    std::string rows;
    for (int y = 0; y < c.rows; ++y)
      rows += std::to_string(y) + ": " + RowText(screen, c.columns, y) + "\n";
    int row = 0;
    for (const std::string& line : lines) {
      while (row < c.rows && RowText(screen, c.columns, row) != line) ++row;
      ASSERT_LT(row, c.rows) << "no row holds \"" << line << "\" alone, in order; the rows:\n"
                             << rows;
      ++row;
    }
  }
}

// The door's bytes: CP437 blocks and shades, ANSI-BBS colours (30-37, 40-47, bold for bright,
// 0 to reset), nothing else and no UTF-8.
TEST(Cp437Test, OnlyCp437BytesAndAnsiBbsColours) {
  Painter painter;
  painter.Configure(Mode::kCp437, LayoutPicture(80, 25, {}), {});
  std::string out;
  for (const Snapshot& f : Frames()) painter.Paint(f.pixels.data(), f.dac, out);
  int blocks = 0;
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(out[i]);
    if (byte == 0x1b) {
      ASSERT_LT(i + 1, out.size());
      ASSERT_EQ(out[i + 1], '[') << "at byte " << i;
      std::size_t end = i + 2;
      while (end < out.size() && (out[end] == ';' || (out[end] >= '0' && out[end] <= '9'))) ++end;
      ASSERT_LT(end, out.size());
      const char final = out[end];
      const std::string params = out.substr(i + 2, end - i - 2);
      ASSERT_TRUE(final == 'H' || final == 'C' || final == 'J' || final == 'm')
          << "sequence ESC [" << params << final << " at byte " << i;
      if (final == 'm') {
        std::size_t at = 0;
        while (at <= params.size()) {
          const std::size_t semi = std::min(params.find(';', at), params.size());
          const int p = std::stoi(params.substr(at, semi - at));
          EXPECT_TRUE(p == 0 || p == 1 || (p >= 30 && p <= 37) || (p >= 40 && p <= 47))
              << "SGR " << p << " in ESC [" << params << "m";
          at = semi + 1;
        }
      }
      i = end;
      continue;
    }
    if (byte >= 0x80) {
      ++blocks;
      EXPECT_TRUE((byte >= 0xB0 && byte <= 0xB2) || (byte >= 0xDB && byte <= 0xDF))
          << "byte " << static_cast<int>(byte) << " at " << i;
    } else {
      EXPECT_GE(byte, 0x20) << "control byte " << static_cast<int>(byte) << " at " << i;
    }
  }
  EXPECT_GT(blocks, 100);
}

// ---- Pixel modes --------------------------------------------------------------------------

// The frame the scaler makes at this size: what pixel modes must show.
std::vector<std::uint32_t> ScaledFrame(const Snapshot& f, int width, int height) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, 0);
  Scaler scaler;
  scaler.SetTarget(pixels.data(), width * 4, ComputeGeometry({width, height}, Aspect::k4x3),
                   {16, 8, 0, 0});
  scaler.Update(f.pixels.data(), f.dac);
  return pixels;
}

// A terminal's pixels: images put at the cells the cursor was moved to.
struct PixelScreen {
  int width, height;
  CellPixels cell;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB

  void Put(int column, int row, const std::vector<std::uint32_t>& image, int w, int h) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int px = column * cell.width + x;
        const int py = row * cell.height + y;
        if (px < width && py < height) {
          pixels[static_cast<std::size_t>(py) * width + px] =
              image[static_cast<std::size_t>(y) * w + x];
        }
      }
    }
  }

  // How many pixels differ from `expected` by more than `tolerance` in a channel; the first
  // described in `first`.
  int Wrong(const std::vector<std::uint32_t>& expected, int tolerance, std::string& first) const {
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const std::uint32_t a = pixels[static_cast<std::size_t>(y) * width + x];
        const std::uint32_t b = expected[static_cast<std::size_t>(y) * width + x];
        bool off = false;
        for (int shift : {0, 8, 16}) {
          off = off || std::abs(static_cast<int>(a >> shift & 0xFF) -
                                static_cast<int>(b >> shift & 0xFF)) > tolerance;
        }
        if (!off) continue;
        if (wrong++ == 0) {
          char text[100];
          std::snprintf(text, sizeof text, "pixel %d,%d is %06X, expected %06X", x, y, a, b);
          first = text;
        }
      }
    }
    return wrong;
  }
};

// The cell the last "ESC [ row ; column H" before `at` moved to.
void LastMove(const std::string& out, std::size_t at, int& column, int& row) {
  const std::size_t move = out.rfind("\x1b[", at);
  std::sscanf(out.c_str() + move, "\x1b[%d;%dH", &row, &column);
  --row;
  --column;
}

// Applies a pixel mode's bytes to the screen: sixel images decoded by libsixel.
void ApplySixels(const std::string& out, PixelScreen& screen) {
  sixel_allocator_t* allocator = nullptr;
  ASSERT_EQ(sixel_allocator_new(&allocator, nullptr, nullptr, nullptr, nullptr), SIXEL_OK);
  for (std::size_t at = out.find("\x1bP"); at != std::string::npos;
       at = out.find("\x1bP", at + 1)) {
    const std::size_t end = out.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    int column = 0;
    int row = 0;
    LastMove(out, at, column, row);
    std::string sixel = out.substr(at, end + 2 - at);
    unsigned char* indices = nullptr;
    unsigned char* palette = nullptr;
    int w = 0;
    int h = 0;
    int colours = 0;
    ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()),
                               static_cast<int>(sixel.size()), &indices, &w, &h, &palette, &colours,
                               allocator),
              SIXEL_OK);
    std::vector<std::uint32_t> image(static_cast<std::size_t>(w) * h);
    for (std::size_t i = 0; i < image.size(); ++i) {
      const unsigned char* p = palette + 3 * indices[i];
      image[i] =
          static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
    }
    screen.Put(column, row, image, w, h);
    sixel_allocator_free(allocator, indices);
    sixel_allocator_free(allocator, palette);
  }
  sixel_allocator_unref(allocator);
}

std::vector<std::uint8_t> Base64(std::string_view text) {
  std::vector<std::uint8_t> out;
  unsigned bits = 0;
  int have = 0;
  for (char ch : text) {
    int v = -1;
    if (ch >= 'A' && ch <= 'Z') v = ch - 'A';
    if (ch >= 'a' && ch <= 'z') v = ch - 'a' + 26;
    if (ch >= '0' && ch <= '9') v = ch - '0' + 52;
    if (ch == '+') v = 62;
    if (ch == '/') v = 63;
    if (v < 0) continue;
    bits = bits << 6 | static_cast<unsigned>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      out.push_back(static_cast<std::uint8_t>(bits >> have));
    }
  }
  return out;
}

// Applies kitty graphics: the image placed whole (a=T) at the cursor, then edits of its frame
// (a=f) at pixel offsets, each transmitted in chunks.
void ApplyKitty(const std::string& out, PixelScreen& screen, int& place_column, int& place_row) {
  std::string control;
  std::string data;
  for (std::size_t at = out.find("\x1b_G"); at != std::string::npos;
       at = out.find("\x1b_G", at + 1)) {
    const std::size_t end = out.find("\x1b\\", at);
    ASSERT_NE(end, std::string::npos);
    const std::string body = out.substr(at + 3, end - at - 3);
    const std::size_t semi = body.find(';');
    const std::string keys = body.substr(0, semi);
    if (control.empty()) {
      control = keys;
      if (control.find("a=T") != std::string::npos) LastMove(out, at, place_column, place_row);
    }
    if (semi != std::string::npos) data += body.substr(semi + 1);
    if (keys.find("m=1") != std::string::npos) continue;
    auto value = [&](const char* key) {
      const std::size_t k = ("," + control).find(std::string(",") + key + "=");
      return k == std::string::npos ? 0 : std::atoi(control.c_str() + k + std::strlen(key) + 1);
    };
    if (control.find("a=d") == std::string::npos) {
      const int w = value("s");
      const int h = value("v");
      const std::vector<std::uint8_t> rgb = Base64(data);
      ASSERT_EQ(rgb.size(), static_cast<std::size_t>(w) * h * 3) << control;
      std::vector<std::uint32_t> image(static_cast<std::size_t>(w) * h);
      for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<std::uint32_t>(rgb[3 * i]) << 16 |
                   static_cast<std::uint32_t>(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
      }
      const int x = value("x");
      const int y = value("y");
      ASSERT_EQ(x % screen.cell.width, 0);
      ASSERT_EQ(y % screen.cell.height, 0);
      screen.Put(place_column + x / screen.cell.width, place_row + y / screen.cell.height, image, w,
                 h);
    }
    control.clear();
    data.clear();
  }
}

struct PixelCase {
  Mode mode;
  int tolerance;  // sixel keeps colours in percentages
};

class PixelModeTest : public testing::TestWithParam<PixelCase> {};

// 640 x 480 in 80 x 24 cells of 8 x 20: the first frame whole, then changes only, always the
// scaler's frame.
TEST_P(PixelModeTest, ShowsTheScalersFrame) {
  const PixelCase c = GetParam();
  const CellPixels cell{8, 20};
  const CellRect picture = LayoutPicture(80, 24, cell);
  ASSERT_EQ(picture, (CellRect{0, 0, 80, 24}));
  Painter painter;
  painter.Configure(c.mode, picture, cell);
  PixelScreen screen{640, 480, cell, std::vector<std::uint32_t>(640 * 480, 0xABCDEF)};
  int place_column = -1;
  int place_row = -1;
  const auto& frames = Frames();
  for (std::size_t i = 0; i < 120; ++i) {
    std::string out;
    painter.Paint(frames[i].pixels.data(), frames[i].dac, out);
    if (c.mode == Mode::kSixel) {
      ApplySixels(out, screen);
    } else {
      ApplyKitty(out, screen, place_column, place_row);
    }
    if (i != 0 && i % 40 != 39) continue;
    std::string first;
    const int wrong = screen.Wrong(ScaledFrame(frames[i], 640, 480), c.tolerance, first);
    ASSERT_EQ(wrong, 0) << "after frame " << i + 1 << ": " << first;
  }
}

INSTANTIATE_TEST_SUITE_P(Modes, PixelModeTest,
                         testing::Values(PixelCase{Mode::kSixel, 2}, PixelCase{Mode::kKitty, 0}),
                         [](const testing::TestParamInfo<PixelCase>& info) {
                           return std::string(TermModeName(info.param.mode));
                         });

}  // namespace
}  // namespace host::term
