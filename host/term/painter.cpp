// Frames into terminal bytes through libchafa: the symbol a cell shows and its colours come
// from chafa's canvas, and only cells that differ from what the terminal has are sent, in as
// few bytes as the colour mode allows; pixel modes send images of changed cell rectangles.
#include "host/term/painter.h"

#include <chafa.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "host/geometry.h"
#include "host/scaler.h"

namespace host::term {
namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kFullBlock = U'\u2588';
// Pixel modes without a cell size from the terminal.
constexpr CellPixels kDefaultCell = kStandInCell;
// chafa's own cell: symbols are chosen from 8 x 8 pixels.
constexpr CellPixels kSymbolCell{8, 8};
// Kitty's image number for the picture, and its largest chunk of base64.
constexpr int kKittyImage = 1;
constexpr std::size_t kKittyChunk = 4096;

// CP437's block and shade characters and the space: all the cp437 mode lets chafa use.
constexpr std::array<std::pair<char32_t, std::uint8_t>, 9> kCp437Blocks{{
    {U' ', 0x20},
    {U'\u2591', 0xB0},  // light shade
    {U'\u2592', 0xB1},  // medium shade
    {U'\u2593', 0xB2},  // dark shade
    {U'\u2588', 0xDB},  // full block
    {U'\u2584', 0xDC},  // lower half
    {U'\u258C', 0xDD},  // left half
    {U'\u2590', 0xDE},  // right half
    {U'\u2580', 0xDF},  // upper half
}};

// What one cell shows. A colour of -1 does not matter (a space's foreground).
struct Cell {
  char32_t symbol = 0;
  std::int32_t fg = -1;
  std::int32_t bg = -1;
  friend bool operator==(const Cell&, const Cell&) = default;
};

void AppendNumber(std::string& out, int n) {
  char buffer[12];
  char* end = buffer + sizeof buffer;
  char* p = end;
  unsigned v = static_cast<unsigned>(n);
  do {
    *--p = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(p, end);
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Cursor to a 0-based cell.
void AppendMove(std::string& out, int column, int row) {
  out += "\x1b[";
  AppendNumber(out, row + 1);
  out += ';';
  AppendNumber(out, column + 1);
  out += 'H';
}

ChafaCanvasMode CanvasMode(Mode mode) {
  switch (mode) {
    case Mode::k256:
      return CHAFA_CANVAS_MODE_INDEXED_256;
    case Mode::k16:
      return CHAFA_CANVAS_MODE_INDEXED_16;
    case Mode::k8:
      return CHAFA_CANVAS_MODE_INDEXED_8;
    case Mode::kCp437:
      return CHAFA_CANVAS_MODE_INDEXED_16_8;
    default:
      return CHAFA_CANVAS_MODE_TRUECOLOR;
  }
}

}  // namespace

std::uint8_t Cp437Byte(char32_t symbol) {
  for (const auto& [c, byte] : kCp437Blocks) {
    if (c == symbol) return byte;
  }
  return 0;
}

struct Painter::State {
  Mode mode = Mode::kTruecolor;
  Aspect aspect = Aspect::k4x3;
  CellRect picture;
  CellPixels cell = kDefaultCell;  // the terminal's cell in pixels
  CellPixels grid = kDefaultCell;  // a cell in the frame drawn: the terminal's, or chafa's
  bool full = true;

  // Symbol modes.
  std::map<std::pair<int, int>, ChafaCanvas*> canvases;  // by cells wide and high
  std::vector<Cell> sent;                                // what the terminal shows, row by row
  // The terminal's cursor and colours as the bytes sent so far left them; -1 unknown.
  int cursor_x = -1;
  int cursor_y = -1;
  std::int32_t fg = -1;
  std::int32_t bg = -1;
  bool bold = false;
  // Room kept from frame to frame, so that painting allocates nothing once it has seen a busy
  // frame: the changed cells, and one cell's colour parameters.
  std::vector<CellRect> changed;
  std::string sgr;

  // Pixel modes.
  Scaler scaler;
  Geometry geometry;
  std::vector<std::uint32_t> pixels;  // pixel_width x pixel_height, RGBA bytes in order
  int pixel_width = 0;
  int pixel_height = 0;
  std::map<std::uint32_t, std::uint8_t> palette_of;  // a sixel image's colours
  std::vector<std::uint32_t> sixel_colours;
  std::vector<std::uint8_t> indices;

  ~State() { Release(); }

  void Release() {
    for (auto& [size, c] : canvases) chafa_canvas_unref(c);
    canvases.clear();
  }

  // A space's foreground does not show; a full block is a space in its colour where the
  // background can take that colour (cp437 backgrounds have 8 colours only).
  Cell Normalize(Cell c) const {
    if (c.symbol == kFullBlock && (mode != Mode::kCp437 || c.fg < 8)) {
      c.symbol = kSpace;
      c.bg = c.fg;
    }
    if (c.fg == c.bg) c.symbol = kSpace;
    if (c.symbol == kSpace) c.fg = -1;
    return c;
  }

  void AppendColour(std::string& sgr, std::int32_t colour, bool foreground) {
    if (!sgr.empty()) sgr += ';';
    switch (mode) {
      case Mode::kTruecolor:
        sgr += foreground ? "38;2;" : "48;2;";
        AppendNumber(sgr, (colour >> 16) & 0xFF);
        sgr += ';';
        AppendNumber(sgr, (colour >> 8) & 0xFF);
        sgr += ';';
        AppendNumber(sgr, colour & 0xFF);
        break;
      case Mode::k256:
        sgr += foreground ? "38;5;" : "48;5;";
        AppendNumber(sgr, colour);
        break;
      case Mode::k16:
        AppendNumber(
            sgr, (colour < 8 ? (foreground ? 30 : 40) : (foreground ? 90 : 100)) + (colour & 7));
        break;
      default:  // 8 colours, and cp437's (bright foregrounds by bold, set apart)
        AppendNumber(sgr, (foreground ? 30 : 40) + (colour & 7));
        break;
    }
  }

  // Sets the colours a cell needs, changing only what differs.
  void AppendColours(std::string& out, const Cell& c) {
    sgr.clear();
    if (mode == Mode::kCp437) {
      const bool want_bold = c.fg >= 8 || (c.fg < 0 && bold);
      if (bold && !want_bold) {
        // ANSI-BBS has no "bold off": reset, then both colours again.
        sgr = "0";
        bold = false;
        fg = -1;
        bg = -1;
      }
      if (want_bold && !bold) {
        if (!sgr.empty()) sgr += ';';
        sgr += '1';
        bold = true;
      }
    }
    if (c.fg >= 0 && c.fg != fg) {
      AppendColour(sgr, c.fg, true);
      fg = c.fg;
    }
    if (c.bg != bg) {
      AppendColour(sgr, c.bg, false);
      bg = c.bg;
    }
    if (sgr.empty()) return;
    out += "\x1b[";
    out += sgr;
    out += 'm';
  }

  void AppendSymbol(std::string& out, char32_t symbol) {
    if (mode == Mode::kCp437) {
      const std::uint8_t byte = Cp437Byte(symbol);
      out += static_cast<char>(byte != 0 ? byte : 0x20);
    } else {
      AppendUtf8(out, symbol);
    }
  }

  void StartScreen(std::string& out) {
    // Default colours, then the whole screen cleared in them.
    out += "\x1b[0m\x1b[2J";
    cursor_x = cursor_y = -1;
    fg = bg = -1;
    bold = false;
  }

  ChafaCanvas* SymbolCanvas(int columns, int rows) {
    auto& canvas_for = canvases[{columns, rows}];
    if (canvas_for != nullptr) return canvas_for;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_canvas_mode(config, CanvasMode(mode));
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    // A cell's choice must depend on its own pixels alone: the picture is drawn in pieces.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    if (mode == Mode::kCp437) {
      for (const auto& [c, byte] : kCp437Blocks) {
        chafa_symbol_map_add_by_range(symbols, static_cast<gunichar>(c), static_cast<gunichar>(c));
      }
    } else {
      chafa_symbol_map_add_by_tags(
          symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_BLOCK | CHAFA_SYMBOL_TAG_SPACE));
      chafa_symbol_map_remove_by_tags(
          symbols, static_cast<ChafaSymbolTags>(CHAFA_SYMBOL_TAG_WIDE | CHAFA_SYMBOL_TAG_BAD));
    }
    chafa_canvas_config_set_symbol_map(config, symbols);
    chafa_symbol_map_unref(symbols);
    canvas_for = chafa_canvas_new(config);
    chafa_canvas_config_unref(config);
    return canvas_for;
  }

  // The frame drawn at `cell_size` pixels a cell, opaque black until drawn.
  void SizePixels(CellPixels cell_size) {
    grid = cell_size;
    pixel_width = picture.columns * grid.width;
    pixel_height = picture.rows * grid.height;
    pixels.assign(static_cast<std::size_t>(pixel_width) * pixel_height, kRgbaBytes.always);
  }

  // The frame at chafa's own cell size (8 x 8 pixels a cell), so that any rectangle of cells
  // can be drawn alone; the picture's shape is already in how many cells it has.
  void ConfigureSymbols() {
    SizePixels(kSymbolCell);
    geometry = Geometry{};
    geometry.window = {pixel_width, pixel_height};
    geometry.picture = {0, 0, pixel_width, pixel_height};
    geometry.columns = AxisSamples(kScreenWidth, pixel_width);
    geometry.rows = AxisSamples(kScreenHeight, pixel_height);
    scaler.SetTarget(pixels.data(), pixel_width * 4, geometry, kRgbaBytes);
    sent.assign(static_cast<std::size_t>(picture.columns) * picture.rows, Cell{});
  }

  void ConfigurePixels() {
    SizePixels(cell);
    geometry = ComputeGeometry({pixel_width, pixel_height}, aspect);
    // The bars stay opaque black.
    scaler.SetTarget(pixels.data(), pixel_width * 4, geometry, kRgbaBytes);
  }

  void PaintSymbols(const std::uint8_t* display, const platform::DacTable& dac, std::string& out) {
    if (full) scaler.Invalidate();
    const std::vector<Rect>& rects = scaler.Update(display, dac);
    if (rects.empty() && !full) return;
    const bool whole = full;
    if (full) StartScreen(out);
    full = false;
    for (const CellRect& r : ChangedCells(rects)) {
      ChafaCanvas* c = SymbolCanvas(r.columns, r.rows);
      const auto* first = reinterpret_cast<const guint8*>(
          pixels.data() + static_cast<std::size_t>(r.y) * grid.height * pixel_width +
          static_cast<std::size_t>(r.x) * grid.width);
      chafa_canvas_draw_all_pixels(c, CHAFA_PIXEL_RGBA8_UNASSOCIATED, first, r.columns * grid.width,
                                   r.rows * grid.height, pixel_width * 4);
      for (int y = 0; y < r.rows; ++y) {
        for (int x = 0; x < r.columns; ++x) {
          Cell cell_now;
          cell_now.symbol = chafa_canvas_get_char_at(c, x, y);
          chafa_canvas_get_raw_colors_at(c, x, y, &cell_now.fg, &cell_now.bg);
          cell_now = Normalize(cell_now);
          Cell& was = sent[static_cast<std::size_t>(r.y + y) * picture.columns + r.x + x];
          if (!whole && cell_now == was) continue;
          was = cell_now;
          AppendCell(out, picture.x + r.x + x, picture.y + r.y + y, cell_now);
        }
      }
    }
  }

  void AppendCell(std::string& out, int column, int row, const Cell& c) {
    if (row != cursor_y || column != cursor_x) {
      if (row == cursor_y && column > cursor_x && column - cursor_x <= 3 && cursor_x >= 0) {
        // A short hop as a cursor move forward, which costs less than a full position.
        out += "\x1b[";
        AppendNumber(out, column - cursor_x);
        out += 'C';
      } else {
        AppendMove(out, column, row);
      }
    }
    AppendColours(out, c);
    AppendSymbol(out, c.symbol);
    cursor_x = column + 1;
    cursor_y = row;
  }

  // The changed window rectangles as whole cells, overlapping ones merged.
  const std::vector<CellRect>& ChangedCells(const std::vector<Rect>& rects) {
    std::vector<CellRect>& cells = changed;
    cells.clear();
    for (const Rect& r : rects) {
      const int x0 = r.x / grid.width;
      const int y0 = r.y / grid.height;
      const int x1 = std::min(picture.columns, (r.x + r.width + grid.width - 1) / grid.width);
      const int y1 = std::min(picture.rows, (r.y + r.height + grid.height - 1) / grid.height);
      if (x1 > x0 && y1 > y0) cells.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    auto touch = [](const CellRect& a, const CellRect& b) {
      return a.x <= b.x + b.columns && b.x <= a.x + a.columns && a.y <= b.y + b.rows &&
             b.y <= a.y + a.rows;
    };
    for (bool merged = true; merged;) {
      merged = false;
      for (std::size_t i = 0; i < cells.size() && !merged; ++i) {
        for (std::size_t j = i + 1; j < cells.size() && !merged; ++j) {
          if (!touch(cells[i], cells[j])) continue;
          const CellRect& a = cells[i];
          const CellRect& b = cells[j];
          const int x0 = std::min(a.x, b.x);
          const int y0 = std::min(a.y, b.y);
          const int x1 = std::max(a.x + a.columns, b.x + b.columns);
          const int y1 = std::max(a.y + a.rows, b.y + b.rows);
          cells[i] = {x0, y0, x1 - x0, y1 - y0};
          cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(j));
          merged = true;
        }
      }
    }
    return cells;
  }

  // A sixel image of a cell rectangle, its palette the rectangle's own colours: the frame's
  // pixels exactly, within what sixel's percentages keep of a colour. Blends may make more
  // than 256 colours: such a rectangle goes as two, down to single rows of cells, where any
  // colours beyond 256 take the nearest of the first 256.
  void AppendSixel(std::string& out, const CellRect& r) {
    const int x0 = r.x * grid.width;
    const int y0 = r.y * grid.height;
    const int w = r.columns * grid.width;
    const int h = r.rows * grid.height;
    palette_of.clear();
    sixel_colours.clear();
    indices.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row =
          pixels.data() + static_cast<std::size_t>(y0 + y) * pixel_width + x0;
      for (int x = 0; x < w; ++x) {
        const std::uint32_t rgb = row[x] & 0xFFFFFFu;
        auto found = palette_of.find(rgb);
        if (found == palette_of.end()) {
          std::uint8_t index = 0;
          if (sixel_colours.size() < 256) {
            index = static_cast<std::uint8_t>(sixel_colours.size());
            sixel_colours.push_back(rgb);
          } else if (r.rows > 1) {
            const int top = r.rows / 2;
            AppendSixel(out, {r.x, r.y, r.columns, top});
            AppendSixel(out, {r.x, r.y + top, r.columns, r.rows - top});
            return;
          } else {
            index = Nearest(rgb);
          }
          found = palette_of.emplace(rgb, index).first;
        }
        indices[static_cast<std::size_t>(y) * w + x] = found->second;
      }
    }
    AppendMove(out, picture.x + r.x, picture.y + r.y);
    // P2 = 1: pixels a band does not set keep what they showed.
    out += "\x1bP0;1;0q\"1;1;";
    AppendNumber(out, w);
    out += ';';
    AppendNumber(out, h);
    for (std::size_t i = 0; i < sixel_colours.size(); ++i) {
      out += '#';
      AppendNumber(out, static_cast<int>(i));
      out += ";2";
      for (int shift : {0, 8, 16}) {  // red, green, blue in memory order
        out += ';';
        AppendNumber(out, static_cast<int>(((sixel_colours[i] >> shift & 0xFF) * 100 + 127) / 255));
      }
    }
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(w));
    for (int band = 0; band < h; band += 6) {
      const int band_rows = std::min(6, h - band);
      std::array<bool, 256> used{};
      for (int y = band; y < band + band_rows; ++y) {
        for (int x = 0; x < w; ++x) used[indices[static_cast<std::size_t>(y) * w + x]] = true;
      }
      bool first_colour = true;
      for (std::size_t colour = 0; colour < sixel_colours.size(); ++colour) {
        if (!used[colour]) continue;
        std::fill(bits.begin(), bits.end(), 0);
        for (int dy = 0; dy < band_rows; ++dy) {
          const std::uint8_t* row = indices.data() + static_cast<std::size_t>(band + dy) * w;
          for (int x = 0; x < w; ++x) {
            if (row[x] == colour)
              bits[static_cast<std::size_t>(x)] |= static_cast<std::uint8_t>(1 << dy);
          }
        }
        if (!first_colour) out += '$';
        first_colour = false;
        out += '#';
        AppendNumber(out, static_cast<int>(colour));
        // Trailing empty sixels need not be sent.
        int end = w;
        while (end > 0 && bits[static_cast<std::size_t>(end - 1)] == 0) --end;
        for (int x = 0; x < end;) {
          const std::uint8_t b = bits[static_cast<std::size_t>(x)];
          int run = 1;
          while (x + run < end && bits[static_cast<std::size_t>(x + run)] == b) ++run;
          const char symbol = static_cast<char>(63 + b);
          if (run > 3) {
            out += '!';
            AppendNumber(out, run);
            out += symbol;
          } else {
            out.append(static_cast<std::size_t>(run), symbol);
          }
          x += run;
        }
      }
      out += '-';
    }
    out += "\x1b\\";
  }

  std::uint8_t Nearest(std::uint32_t rgb) const {
    std::uint8_t best = 0;
    int best_distance = 1 << 30;
    for (std::size_t i = 0; i < sixel_colours.size(); ++i) {
      int distance = 0;
      for (int shift : {0, 8, 16}) {
        const int d = static_cast<int>(rgb >> shift & 0xFF) -
                      static_cast<int>(sixel_colours[i] >> shift & 0xFF);
        distance += d * d;
      }
      if (distance < best_distance) {
        best_distance = distance;
        best = static_cast<std::uint8_t>(i);
      }
    }
    return best;
  }

  // Kitty: the picture is one image, placed once; changes edit its pixels in place.
  void AppendKitty(std::string& out, const CellRect& r, bool whole) {
    const int px = r.x * grid.width;
    const int py = r.y * grid.height;
    const int w = r.columns * grid.width;
    const int h = r.rows * grid.height;
    std::vector<std::uint8_t> rgb;
    rgb.reserve(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y) {
      const std::uint32_t* row =
          pixels.data() + static_cast<std::size_t>(py + y) * pixel_width + px;
      for (int x = 0; x < w; ++x) {
        rgb.push_back(static_cast<std::uint8_t>(row[x]));
        rgb.push_back(static_cast<std::uint8_t>(row[x] >> 8));
        rgb.push_back(static_cast<std::uint8_t>(row[x] >> 16));
      }
    }
    gchar* encoded = g_base64_encode(rgb.data(), rgb.size());
    const std::string_view data(encoded);
    std::string control;
    if (whole) {
      AppendMove(out, picture.x, picture.y);
      control = "a=T,q=2,C=1,f=24,i=" + std::to_string(kKittyImage) + ",s=" + std::to_string(w) +
                ",v=" + std::to_string(h) + ",c=" + std::to_string(picture.columns) +
                ",r=" + std::to_string(picture.rows);
    } else {
      control = "a=f,r=1,q=2,f=24,i=" + std::to_string(kKittyImage) + ",x=" + std::to_string(px) +
                ",y=" + std::to_string(py) + ",s=" + std::to_string(w) + ",v=" + std::to_string(h);
    }
    for (std::size_t at = 0; at < data.size() || at == 0; at += kKittyChunk) {
      const bool more = at + kKittyChunk < data.size();
      out += "\x1b_G";
      if (at == 0) {
        out += control;
        out += ',';
      }
      out += more ? "m=1;" : "m=0;";
      out.append(data.substr(at, kKittyChunk));
      out += "\x1b\\";
      if (data.empty()) break;
    }
    g_free(encoded);
  }

  void PaintPixels(const std::uint8_t* display, const platform::DacTable& dac, std::string& out) {
    if (full) scaler.Invalidate();
    const std::vector<Rect>& rects = scaler.Update(display, dac);
    if (rects.empty() && !full) return;
    const bool whole = full;
    if (full) {
      StartScreen(out);
      if (mode == Mode::kKitty) out += "\x1b_Ga=d,d=A,q=2\x1b\\";  // images of an earlier layout
      full = false;
    }
    if (whole) {
      const CellRect all{0, 0, picture.columns, picture.rows};
      if (mode == Mode::kKitty) {
        AppendKitty(out, all, true);
      } else {
        AppendSixel(out, all);
      }
      return;
    }
    for (const CellRect& r : ChangedCells(rects)) {
      if (mode == Mode::kKitty) {
        AppendKitty(out, r, false);
      } else {
        AppendSixel(out, r);
      }
    }
  }
};

Painter::Painter() : s_(std::make_unique<State>()) {}
Painter::~Painter() = default;

void Painter::Configure(Mode mode, CellRect picture, CellPixels cell, Aspect aspect) {
  s_->Release();
  s_->mode = mode;
  s_->aspect = aspect;
  s_->picture = picture;
  s_->cell = cell.width > 0 && cell.height > 0 ? cell : kDefaultCell;
  s_->full = true;
  if (picture.columns <= 0 || picture.rows <= 0) return;
  if (IsPixelMode(mode)) {
    s_->ConfigurePixels();
  } else {
    s_->ConfigureSymbols();
  }
}

void Painter::Invalidate() {
  s_->full = true;
}

void Painter::Paint(const std::uint8_t* display, const platform::DacTable& dac, std::string& out) {
  if (s_->picture.columns <= 0 || s_->picture.rows <= 0) return;
  if (IsPixelMode(s_->mode)) {
    s_->PaintPixels(display, dac, out);
  } else {
    s_->PaintSymbols(display, dac, out);
  }
}

Mode Painter::mode() const {
  return s_->mode;
}
const CellRect& Painter::picture() const {
  return s_->picture;
}
int Painter::pixel_width() const {
  return s_->pixel_width;
}
int Painter::pixel_height() const {
  return s_->pixel_height;
}

}  // namespace host::term
