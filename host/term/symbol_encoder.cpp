// Cells as chafa's symbols: the symbol a cell shows and its colours come from chafa's canvas,
// and only cells that differ from what the terminal has are sent, in as few bytes as the colour
// mode allows.
#include <chafa.h>

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "host/term/encoder.h"
#include "host/term/escapes.h"

namespace host::term {
namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kFullBlock = U'\u2588';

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

// What one cell shows. A colour of -1 does not matter (a space's foreground). `byte`: a
// character of the text, in code page 437.
struct Cell {
  char32_t symbol = 0;
  std::int32_t fg = -1;
  std::int32_t bg = -1;
  std::uint8_t byte = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
};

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

class SymbolEncoder : public Encoder {
 public:
  SymbolEncoder(Mode mode, const CellRect& picture)
      : mode_(mode),
        columns_(picture.columns),
        sent_(static_cast<std::size_t>(picture.columns) * picture.rows) {}

  ~SymbolEncoder() override {
    for (auto& [size, c] : canvases_) chafa_canvas_unref(c);
  }

  void Cleared(std::string& /*out*/) override {
    cursor_x_ = cursor_y_ = -1;
    fg_ = bg_ = -1;
    bold_ = false;
  }

  void Encode(const CellPicture& picture, const CellRect& r, bool whole,
              std::string& out) override {
    ChafaCanvas* c = Canvas(r.columns, r.rows);
    const auto* first = reinterpret_cast<const guint8*>(
        picture.pixels + static_cast<std::size_t>(r.y) * picture.grid.height * picture.width +
        static_cast<std::size_t>(r.x) * picture.grid.width);
    chafa_canvas_draw_all_pixels(c, CHAFA_PIXEL_RGBA8_UNASSOCIATED, first,
                                 r.columns * picture.grid.width, r.rows * picture.grid.height,
                                 picture.width * 4);
    for (int y = 0; y < r.rows; ++y) {
      for (int x = 0; x < r.columns; ++x) {
        Cell now;
        now.symbol = chafa_canvas_get_char_at(c, x, y);
        chafa_canvas_get_raw_colors_at(c, x, y, &now.fg, &now.bg);
        now = Normalize(now);
        const std::size_t at = static_cast<std::size_t>(r.y + y) * columns_ + r.x + x;
        if (picture.text != nullptr && picture.text[at].symbol != 0) {
          const CellText& t = picture.text[at];
          now = {t.symbol, ColourOf(t.colour), now.bg, t.cp437};
        }
        Cell& was = sent_[at];
        if (!whole && now == was) continue;
        // A DOS terminal moves on after the last cell of its screen, and so scrolls it: the
        // picture's last cell, black in every frame, is left as the clear screen made it.
        if (mode_ == Mode::kCp437 && at + 1 == sent_.size()) continue;
        was = now;
        AppendCell(out, picture.place.x + r.x + x, picture.place.y + r.y + y, now);
      }
    }
  }

 private:
  // A space's foreground does not show; a full block is a space in its colour where the
  // background can take that colour (cp437 backgrounds have 8 colours only).
  Cell Normalize(Cell c) const {
    if (c.symbol == kFullBlock && (mode_ != Mode::kCp437 || c.fg < 8)) {
      c.symbol = kSpace;
      c.bg = c.fg;
    }
    if (c.fg == c.bg) c.symbol = kSpace;
    if (c.symbol == kSpace) c.fg = -1;
    return c;
  }

  void AppendColour(std::string& sgr, std::int32_t colour, bool foreground) const {
    if (!sgr.empty()) sgr += ';';
    switch (mode_) {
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
    std::string& sgr = sgr_;
    sgr.clear();
    if (mode_ == Mode::kCp437) {
      const bool want_bold = c.fg >= 8 || (c.fg < 0 && bold_);
      if (bold_ && !want_bold) {
        // ANSI-BBS has no "bold off": reset, then both colours again.
        sgr += '0';  // sgr is empty here
        bold_ = false;
        fg_ = -1;
        bg_ = -1;
      }
      if (want_bold && !bold_) {
        if (!sgr.empty()) sgr += ';';
        sgr += '1';
        bold_ = true;
      }
    }
    if (c.fg >= 0 && c.fg != fg_) {
      AppendColour(sgr, c.fg, true);
      fg_ = c.fg;
    }
    if (c.bg != bg_) {
      AppendColour(sgr, c.bg, false);
      bg_ = c.bg;
    }
    if (sgr.empty()) return;
    out += "\x1b[";
    out += sgr;
    out += 'm';
  }

  void AppendSymbol(std::string& out, const Cell& c) const {
    if (mode_ == Mode::kCp437) {
      const std::uint8_t byte = c.byte != 0 ? c.byte : Cp437Byte(c.symbol);
      out += static_cast<char>(byte != 0 ? byte : 0x20);
    } else {
      AppendUtf8(out, c.symbol);
    }
  }

  // A colour (RGBA bytes) as this mode's colour number for a foreground, the one chafa
  // gives a cell all of that colour.
  std::int32_t ColourOf(std::uint32_t rgba) {
    const auto known = colours_.find(rgba);
    if (known != colours_.end()) return known->second;
    ChafaCanvas* c = Canvas(1, 1);
    std::array<std::uint32_t, 64> solid;
    solid.fill(rgba);
    chafa_canvas_draw_all_pixels(c, CHAFA_PIXEL_RGBA8_UNASSOCIATED,
                                 reinterpret_cast<const guint8*>(solid.data()), 8, 8, 8 * 4);
    std::int32_t fg = -1;
    std::int32_t bg = -1;
    chafa_canvas_get_raw_colors_at(c, 0, 0, &fg, &bg);
    const std::int32_t colour = chafa_canvas_get_char_at(c, 0, 0) == kSpace ? bg : fg;
    colours_.emplace(rgba, colour);
    return colour;
  }

  void AppendCell(std::string& out, int column, int row, const Cell& c) {
    if (row != cursor_y_ || column != cursor_x_) {
      if (row == cursor_y_ && column > cursor_x_ && column - cursor_x_ <= 3 && cursor_x_ >= 0) {
        // A short hop as a cursor move forward, which costs less than a full position.
        out += "\x1b[";
        AppendNumber(out, column - cursor_x_);
        out += 'C';
      } else {
        AppendMove(out, column, row);
      }
    }
    AppendColours(out, c);
    AppendSymbol(out, c);
    cursor_x_ = column + 1;
    cursor_y_ = row;
  }

  ChafaCanvas* Canvas(int columns, int rows) {
    auto& canvas_for = canvases_[{columns, rows}];
    if (canvas_for != nullptr) return canvas_for;
    ChafaCanvasConfig* config = chafa_canvas_config_new();
    chafa_canvas_config_set_geometry(config, columns, rows);
    chafa_canvas_config_set_canvas_mode(config, CanvasMode(mode_));
    chafa_canvas_config_set_pixel_mode(config, CHAFA_PIXEL_MODE_SYMBOLS);
    // A cell's choice must depend on its own pixels alone: the picture is drawn in pieces.
    chafa_canvas_config_set_preprocessing_enabled(config, FALSE);
    chafa_canvas_config_set_dither_mode(config, CHAFA_DITHER_MODE_NONE);
    ChafaSymbolMap* symbols = chafa_symbol_map_new();
    if (mode_ == Mode::kCp437) {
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

  Mode mode_;
  int columns_;
  std::map<std::pair<int, int>, ChafaCanvas*> canvases_;  // by cells wide and high
  std::vector<Cell> sent_;                                // what the terminal shows, row by row
  std::map<std::uint32_t, std::int32_t> colours_;         // ColourOf's answers
  // The terminal's cursor and colours as the bytes sent so far left them; -1 unknown.
  int cursor_x_ = -1;
  int cursor_y_ = -1;
  std::int32_t fg_ = -1;
  std::int32_t bg_ = -1;
  bool bold_ = false;
  std::string sgr_;  // one cell's colour parameters; its room kept from cell to cell
};

}  // namespace

std::uint8_t Cp437Byte(char32_t symbol) {
  for (const auto& [c, byte] : kCp437Blocks) {
    if (c == symbol) return byte;
  }
  return 0;
}

std::unique_ptr<Encoder> MakeSymbolEncoder(Mode mode, const CellRect& picture) {
  return std::make_unique<SymbolEncoder>(mode, picture);
}

}  // namespace host::term
