// Frames into terminal bytes: the frame through the scaler into a picture of whole cells, and
// the cells that changed handed to the mode's encoder.
#include "host/term/painter.h"

#include <algorithm>
#include <vector>

#include "host/geometry.h"
#include "host/scaler.h"
#include "host/term/letters.h"

namespace host::term {
namespace {

// Pixel modes without a cell size from the terminal.
constexpr CellPixels kDefaultCell = kStandInCell;
// chafa's own cell: symbols are chosen from 8 x 8 pixels.
constexpr CellPixels kSymbolCell{8, 8};
// The page's letters go as characters where a letter is less than this many cells wide (too
// few for block symbols to draw it), and at least one (two letters never share a cell).
constexpr int kWordsBelowColumns = 4 * kScreenWidth / 8;
constexpr int kWordsFromColumns = kScreenWidth / 8;
constexpr int kGlyphSize = 8;

}  // namespace

struct Painter::State {
  Mode mode = Mode::kTruecolor;
  Aspect aspect = Aspect::k4x3;
  CellRect picture;
  CellPixels cell = kDefaultCell;  // the terminal's cell in pixels
  CellPixels grid = kDefaultCell;  // a cell in the frame drawn: the terminal's, or chafa's
  bool full = true;
  std::unique_ptr<Encoder> encoder;

  // Words: the landed letters as characters, taken out of the picture.
  bool words = false;
  LetterFinder letters;
  std::vector<std::uint8_t> without_letters;  // the frame with the placed letters taken out
  std::vector<CellText> text;                 // picture cells, row by row
  std::vector<CellText> text_sent;            // as the last Paint left it
  std::vector<Rect> text_changes;             // cells whose text changed, then the scaler's
  // Room kept from frame to frame, so that painting allocates nothing once it has seen a busy
  // frame: the changed cells.
  std::vector<CellRect> changed;

  Scaler scaler;
  Geometry geometry;
  std::vector<std::uint32_t> pixels;  // pixel_width x pixel_height, RGBA bytes in order
  int pixel_width = 0;
  int pixel_height = 0;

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
    encoder = MakeSymbolEncoder(mode, picture);
    words = picture.columns >= kWordsFromColumns && picture.columns < kWordsBelowColumns;
    const std::size_t cells = static_cast<std::size_t>(picture.columns) * picture.rows;
    text.assign(words ? cells : 0, CellText{});
    text_sent = text;
    without_letters.resize(words ? kScreenWidth * kScreenHeight : 0);
    // Frames went by unseen while there were no words.
    if (words) letters.Reset();
  }

  // Each landed letter into a cell of its own: the column of its middle, the row of its
  // middle, or the row below the line above's when that is the same (rows taller than the
  // 8 pixels between the page's closest lines). A letter that finds no cell stays in the
  // picture. Gives the frame with the placed letters taken out.
  const std::uint8_t* PlaceLetters(const std::uint8_t* display, const platform::DacTable& dac) {
    letters.Update(display);
    std::fill(text.begin(), text.end(), CellText{});
    std::copy_n(display, without_letters.size(), without_letters.begin());
    int line_y = -1;
    int line_row = -1;
    int previous_row = -1;
    for (const Letter& l : letters.landed()) {
      if (l.y != line_y) {
        line_y = l.y;
        previous_row = line_row;
        line_row =
            std::max((l.y + kGlyphSize / 2) * picture.rows / kScreenHeight, previous_row + 1);
      }
      const int column = (l.x + kGlyphSize / 2) * picture.columns / kScreenWidth;
      if (line_row >= picture.rows || column >= picture.columns) continue;
      CellText& cell = text[static_cast<std::size_t>(line_row) * picture.columns + column];
      if (cell.symbol != 0) continue;
      const auto& c = dac[l.colour];
      cell = {Cp437ToUnicode(l.code), l.code,
              kRgbaBytes.always | DacTo8Bit(c[0]) |
                  static_cast<std::uint32_t>(DacTo8Bit(c[1])) << 8 |
                  static_cast<std::uint32_t>(DacTo8Bit(c[2])) << 16};
      // The glyph's own pixels only: the ball or the flying letter over it stay.
      const std::uint64_t bits = GlyphBits(l.code);
      for (int i = 0; i < kGlyphSize * kGlyphSize; ++i) {
        std::uint8_t& pixel =
            without_letters[static_cast<std::size_t>(l.y + i / kGlyphSize) * kScreenWidth + l.x +
                            i % kGlyphSize];
        if ((bits >> (kGlyphSize * kGlyphSize - 1 - i) & 1) != 0 && pixel == l.colour) {
          pixel = l.background;
        }
      }
    }
    return without_letters.data();
  }

  void ConfigurePixels() {
    SizePixels(cell);
    geometry = ComputeGeometry({pixel_width, pixel_height}, aspect);
    // The bars stay opaque black.
    scaler.SetTarget(pixels.data(), pixel_width * 4, geometry, kRgbaBytes);
    encoder = mode == Mode::kKitty ? MakeKittyEncoder() : MakeSixelEncoder();
  }

  void Paint(const std::uint8_t* display, const platform::DacTable& dac, std::string& out) {
    if (full) scaler.Invalidate();
    const std::uint8_t* shown = words ? PlaceLetters(display, dac) : display;
    const std::vector<Rect>& rects = scaler.Update(shown, dac);
    // Cells whose character came, went or changed.
    text_changes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == text_sent[i]) continue;
      text_changes.push_back({static_cast<int>(i % picture.columns) * grid.width,
                              static_cast<int>(i / picture.columns) * grid.height, grid.width,
                              grid.height});
      text_sent[i] = text[i];
    }
    if (rects.empty() && text_changes.empty() && !full) return;
    const CellPicture drawn{picture, grid, pixels.data(), pixel_width,
                            words ? text.data() : nullptr};
    if (full) {
      full = false;
      // Default colours, then the whole screen cleared in them.
      out += "\x1b[0m\x1b[2J";
      encoder->Cleared(out);
      encoder->Encode(drawn, {0, 0, picture.columns, picture.rows}, true, out);
      return;
    }
    text_changes.insert(text_changes.end(), rects.begin(), rects.end());
    for (const CellRect& r : ChangedCells(text_changes)) encoder->Encode(drawn, r, false, out);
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
};

Painter::Painter() : s_(std::make_unique<State>()) {}
Painter::~Painter() = default;

void Painter::Configure(Mode mode, CellRect picture, CellPixels cell, Aspect aspect) {
  s_->encoder.reset();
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
  s_->Paint(display, dac, out);
}

void Painter::Observe(const std::uint8_t* display) {
  if (s_->words) s_->letters.Update(display);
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
