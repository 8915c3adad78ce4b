// The page's letters as a frame shows them: glyphs of the 8x8 ROM font, each in two colours,
// found in the frame alone. A letter found at the same place in two frames in a row has
// landed: the flying letter moves every frame until it arrives, and the ball and the logo are
// not glyphs in two colours. A landed letter stays landed while the ball or the flying letter
// passes over it, until the page is cleared.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

namespace host::term {

struct Letter {
  int x = 0;  // the glyph's top left pixel
  int y = 0;
  std::uint8_t code = 0;        // the character, code page 437
  std::uint8_t colour = 0;      // the palette index of its pixels
  std::uint8_t background = 0;  // and of the rest of its 8 x 8 pixels
  friend bool operator==(const Letter&, const Letter&) = default;
};

class LetterFinder {
 public:
  LetterFinder();
  // The next Update searches the whole frame (frames went by unseen): what it finds has not
  // landed yet, unless it is a letter that had landed there before.
  void Reset();
  // Looks at a frame (320 x 200 palette indices): only where it differs from the frame before
  // is searched again.
  void Update(const std::uint8_t* display);
  // The letters that have landed, top to bottom and left to right.
  const std::vector<Letter>& landed() const { return landed_; }

 private:
  struct Found {
    Letter letter;
    std::uint64_t since = 0;  // the Update that found it
  };
  bool Match(const std::uint8_t* display, int x, int y, Letter& letter) const;

  std::vector<std::uint8_t> last_;   // the frame of the last Update
  std::vector<std::uint8_t> dirty_;  // per glyph position: its pixels changed
  std::vector<std::uint8_t> taken_;  // pixels of letters kept, while choosing them
  std::vector<Found> found_;         // glyphs seen, landed or not
  // Landed letters by position (in order), until cleared; a sorted vector, whose room is kept.
  std::vector<std::pair<std::size_t, Letter>> remembered_;
  std::vector<Found> searched_;  // those found where the frame is searched again
  std::vector<Letter> landed_;
  std::uint64_t updates_ = 0;
  bool whole_ = true;
};

// A character's 8 x 8 pattern in the ROM font: the top row in the highest byte, the left pixel
// in its highest bit.
std::uint64_t GlyphBits(std::uint8_t code);

// The glyph's character as Unicode (code page 437); 0 for a control code.
char32_t Cp437ToUnicode(std::uint8_t code);

}  // namespace host::term
