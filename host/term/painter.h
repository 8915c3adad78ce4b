// The picture as terminal bytes: each frame, what brings the terminal from what it last got to
// this frame. Symbol modes let chafa choose each cell's symbol and colours and send only the
// cells that differ; pixel modes send the scaler's frame as sixel or kitty images of the cell
// rectangles that changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/term/layout.h"
#include "host/term/modes.h"
#include "platform/pc.h"

namespace host::term {

class Painter {
 public:
  Painter();
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // The picture's place and the way to draw it; the next Paint redraws the whole screen.
  // `cell` is the cell's pixel size (0 when unknown: pixel modes then take 10 x 20); pixel
  // modes fit the picture's `aspect` in its cells' pixels.
  void Configure(Mode mode, CellRect picture, CellPixels cell, Aspect aspect = Aspect::k4x3);
  // The terminal's screen is unknown (cleared, resized): the next Paint redraws it all.
  void Invalidate();

  // Appends to `out` the bytes that make the terminal show this frame, given that it shows
  // what the earlier Paints sent. Appends nothing when nothing changed.
  void Paint(const std::uint8_t* display, const platform::DacTable& dac, std::string& out);

  Mode mode() const;
  const CellRect& picture() const;
  // The size in pixels pixel modes draw at (the picture's cells times the cell size).
  int pixel_width() const;
  int pixel_height() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The CP437 byte of a symbol the cp437 mode uses (space, the block and the shade characters);
// 0 for any other.
std::uint8_t Cp437Byte(char32_t symbol);

}  // namespace host::term
