// The letter fly-in: one frame per orbit step, four pixel steps per axis per frame.
#include "intro/flyin.h"

#include <algorithm>
#include <cstdlib>

#include "gfx/font.h"
#include "gfx/image.h"
#include "gfx/surfaces.h"
#include "intro/orbit.h"
#include "keyboard/keyboard.h"

namespace intro {

// Shared with the rest of the intro: the page being written, one flying letter's position per
// line, the orbit step the ball is at, and the step where the ball was last drawn.
TextPage CurrentPage{};
std::array<LineOrigin, kLinesPerPage> LetterPos{};
std::uint8_t OrbitIndex = 0;
std::uint8_t BallIndex = 0;

namespace {

SceneBuffers buffers{};

// StepLetter moves at most one pixel per axis, so four calls move a letter up to four pixels per
// axis in each frame; TimePage's division by 4 relies on this.
constexpr int kStepsPerFrame = 4;
constexpr std::uint8_t kSpace = 0x20;

// Read afresh at every test: the keyboard handler may change it between any two.
bool EscapeHeld() {
  return keyboard::KeyDown[keyboard::kScanEscape] != 0;
}

// Cell k counts from 1, since index 0 of a page line holds its length; each cell is 8 pixels wide,
// so k = 3 lands at the line's x + 16.
LineOrigin Target(int line, int k) {
  return {static_cast<std::int16_t>(LineOrigins[line].x + 8 * (k - 1)), LineOrigins[line].y};
}

// Moves one unit toward `to` and stops on it, so repeated calls never overshoot.
std::int16_t StepToward(std::int16_t from, std::int16_t to) {
  if (from < to) return static_cast<std::int16_t>(from + 1);
  if (from > to) return static_cast<std::int16_t>(from - 1);
  return from;
}

}  // namespace

void SetSceneBuffers(const SceneBuffers& scene) {
  buffers = scene;
}

void ResetFlyin() {
  CurrentPage = {};
  LetterPos = {};
  OrbitIndex = 0;
  BallIndex = 0;
  buffers = {};
}

// Each axis is stepped on its own, so a letter moves diagonally until one axis arrives and then
// straight along the other.
void StepLetter(std::uint8_t line, std::uint8_t k) {
  const LineOrigin target = Target(line, k);
  LineOrigin& pos = LetterPos[line];
  pos.y = StepToward(pos.y, target.y);
  pos.x = StepToward(pos.x, target.x);
}

void AnimatePage() {
  // Every page starts the ball at the same orbit step, which keeps TimePage's arithmetic valid for
  // each page.
  OrbitIndex = kPageStartOrbitIndex;
  for (int line = 0; line < kLinesPerPage && !EscapeHeld(); ++line) {
    const int length = CurrentPage[line][0];
    for (int k = 1; k <= length && !EscapeHeld(); ++k) {
      // Commit the letter that arrived last (the ball is erased by now).
      gfx::VirtualToBuffer(buffers.work_frame);
      // The letter leaves from where the ball is now.
      LetterPos[line] = {OrbitX[OrbitIndex], OrbitY[OrbitIndex]};
      const std::uint8_t c = CurrentPage[line][k];
      // A space shows no frame and does not move the ball on.
      if (c == kSpace) continue;
      const LineOrigin target = Target(line, k);
      for (;;) {
        gfx::BufferToVirtual(buffers.work_frame);
        for (int step = 0; step < kStepsPerFrame; ++step) {
          StepLetter(static_cast<std::uint8_t>(line), static_cast<std::uint8_t>(k));
        }
        gfx::DrawChar(LetterPos[line].x, LetterPos[line].y, kLetterColour, c);
        const std::int16_t bx = OrbitX[OrbitIndex];
        const std::int16_t by = OrbitY[OrbitIndex];
        // The 16 x 13 block under the ball is saved before the sprite covers it, so PutImage below
        // can restore it.
        gfx::GetImage(bx, by, static_cast<std::int16_t>(bx + 15),
                      static_cast<std::int16_t>(by + 12), buffers.under_sprite);
        gfx::PutSprite(BallSprite.data(), bx, by, kBallWidth, kBallHeight);
        BallIndex = OrbitIndex;
        // The cast wraps 255 to 0.
        OrbitIndex = static_cast<std::uint8_t>(OrbitIndex + 1);
        gfx::Flip();
        // In the frame it arrives a letter is home, whether or not Escape is held.
        if (LetterPos[line].x == target.x && LetterPos[line].y == target.y) break;
        if (EscapeHeld()) break;
      }
      // Erase the ball from the off-screen frame only; the next frame shows it.
      gfx::PutImage(OrbitX[BallIndex], OrbitY[BallIndex], buffers.under_sprite);
    }
  }
}

PageTiming TimePage(const TextPage& page, std::uint8_t orbit_index) {
  return TimePage(page, orbit_index, OrbitX, OrbitY);
}

PageTiming TimePage(const TextPage& page, std::uint8_t orbit_index, const OrbitTable& x,
                    const OrbitTable& y) {
  PageTiming timing{0, 0, orbit_index};
  for (int line = 0; line < kLinesPerPage; ++line) {
    const int length = page[line][0];
    for (int k = 1; k <= length; ++k) {
      if (page[line][k] == kSpace) continue;
      const LineOrigin target = Target(line, k);
      const int dx = std::abs(target.x - x[timing.orbit_index_after]);
      const int dy = std::abs(target.y - y[timing.orbit_index_after]);
      // One frame per four pixels on the longer axis, rounded up, and at least one, because the
      // loop always flips once; dx 10, dy 3 gives max(1, 3, 1) = 3.
      const int frames = std::max({1, (dx + 3) / 4, (dy + 3) / 4});
      timing.frames += static_cast<std::uint32_t>(frames);
      timing.letters += 1;
      // Advances by one step per frame, and wraps like OrbitIndex does.
      timing.orbit_index_after = static_cast<std::uint8_t>(timing.orbit_index_after + frames);
    }
  }
  return timing;
}

}  // namespace intro
