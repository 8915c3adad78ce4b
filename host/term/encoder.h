// One way of drawing the picture's cells as terminal bytes: chafa's symbols, sixel images or
// kitty images. The painter keeps the picture's pixels and finds the cells that changed; an
// encoder turns a rectangle of cells into the bytes that make the terminal show it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/term/layout.h"
#include "host/term/modes.h"

namespace host::term {

// A character a cell shows in place of its pixels: one of the page's letters.
struct CellText {
  char32_t symbol = 0;       // Unicode; 0: the cell shows its pixels
  std::uint8_t cp437 = 0;    // the same character in code page 437
  std::uint32_t colour = 0;  // RGBA bytes in order, as the pixels
  friend bool operator==(const CellText&, const CellText&) = default;
};

// The picture as the painter holds it: `pixels` is the frame at `grid` pixels a cell, RGBA
// bytes in order, `width` pixels a row; `place` is where its cells stand on the screen.
// `text`, when there is one, is a character or none for each cell, row by row.
struct CellPicture {
  CellRect place;
  CellPixels grid;
  const std::uint32_t* pixels = nullptr;
  int width = 0;
  const CellText* text = nullptr;
};

class Encoder {
 public:
  virtual ~Encoder() = default;
  // The screen was just cleared to the default colours: what the encoder knew of it is gone.
  // Appends what a fresh screen needs before the picture.
  virtual void Cleared(std::string& out) = 0;
  // Appends the bytes that make the terminal show the picture's cells `cells` (in picture
  // cells). `whole`: this is the whole picture after Cleared.
  virtual void Encode(const CellPicture& picture, const CellRect& cells, bool whole,
                      std::string& out) = 0;
};

// Symbols chosen by chafa in `mode`'s colours, each cell sent only when it differs from what
// the terminal has; `picture` is the picture's size in cells. A cell with text shows its
// character in its colour, on the background chafa gives the cell's pixels. Pixel modes
// draw no text.
std::unique_ptr<Encoder> MakeSymbolEncoder(Mode mode, const CellRect& picture);
// Sixel images of the rectangles, each with its own palette.
std::unique_ptr<Encoder> MakeSixelEncoder();
// Kitty graphics: the picture as one image, edited in place.
std::unique_ptr<Encoder> MakeKittyEncoder();

// The CP437 byte of a symbol the cp437 mode uses (space, the block and the shade characters);
// 0 for any other.
std::uint8_t Cp437Byte(char32_t symbol);

}  // namespace host::term
