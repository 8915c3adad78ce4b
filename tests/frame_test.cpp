// One frame of the running intro, drawn again here from first principles: the backdrop, the
// letters that have arrived, the letter in flight and the ball over everything.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "intro/driver.h"
#include "intro/orbit.h"
#include "intro/scene.h"
#include "pcx/pcx.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"
#include "tests/scene_fixture.h"

namespace {

using Frame = std::vector<std::uint8_t>;

struct Point {
  int x, y;
};

struct Flight {
  Point start, target;
  int first_step;  // orbit step of the ball in the letter's first frame
  int frames;
  std::uint8_t ch;
};

// The letters of a page as the animation schedules them, the ball starting at step 85.
std::vector<Flight> Schedule(const intro::TextPage& page) {
  std::vector<Flight> flights;
  int step = 85;
  for (int line = 0; line < 12; ++line) {
    for (int k = 1; k <= page[line][0]; ++k) {
      if (page[line][k] == ' ') continue;
      const Point start = {intro::OrbitX[step & 0xFF], intro::OrbitY[step & 0xFF]};
      const Point target = {30 + 8 * (k - 1), intro::LineOrigins[line].y};
      const int frames = std::max(
          {1, (std::abs(target.x - start.x) + 3) / 4, (std::abs(target.y - start.y) + 3) / 4});
      flights.push_back({start, target, step & 0xFF, frames, page[line][k]});
      step += frames;
    }
  }
  return flights;
}

Point Toward(Point from, Point to, int pixels) {
  auto axis = [pixels](int a, int b) { return a + std::clamp(b - a, -pixels, pixels); };
  return {axis(from.x, to.x), axis(from.y, to.y)};
}

void Plot(Frame& f, int x, int y, std::uint8_t colour) {
  if (x >= 0 && x < 320 && y >= 0 && y < 200) f[x + 320 * y] = colour;
}

// A glyph of the BIOS's 8x8 table, rows one below the cell's corner, bit 7 leftmost.
void Glyph(Frame& f, const std::uint8_t* font, Point cell, std::uint8_t ch) {
  for (int row = 0; row < 8; ++row) {
    for (int col = 0; col < 8; ++col) {
      if (font[8 * ch + row] & (0x80 >> col)) Plot(f, cell.x + col, cell.y + 1 + row, 15);
    }
  }
}

class FrameTest : public testing_support::MachineTest {};

TEST_F(FrameTest, AFrameOfPageOneHoldsBackdropLettersAndTheBallOnTop) {
  // The logo as the decoder leaves it, for the backdrop: black rows 0..109, then the image's
  // top 90 rows.
  gfx::VgaInit();
  gfx::SetTarget(gfx::kTargetVirtual);
  const auto logo = pcx::LogoImage();
  pcx::SetPcxSource(logo.data(), static_cast<std::uint32_t>(logo.size()));
  pcx::ShowPcx();
  Frame expected(64000, 0);
  std::copy(gfx::VirtualScreen(), gfx::VirtualScreen() + 90 * 320, expected.begin() + 110 * 320);
  intro::BuildOrbit();
  const std::vector<Flight> flights = Schedule(intro::TextPages[0]);

  // The first frame of the 30th letter: the letter is four steps out of the ball, which
  // covers it.
  constexpr int kLetter = 30;
  std::uint64_t frame = 1;  // the backdrop
  for (int i = 0; i < kLetter - 1; ++i) frame += flights[i].frames;
  frame += 1;

  Boot();
  Frame shown;
  platform::DacTable dac{};
  host.SetFrameHandler([&](const host::Frame& f) {
    if (f.number != frame) return;
    shown.assign(f.pixels, f.pixels + 64000);
    dac = *f.dac;
  });
  host.HoldEscapeFrom(frame);
  ASSERT_EQ(platform::RunProgram(intro::RunIntro), 0);
  ASSERT_EQ(shown.size(), 64000u);

  platform::Registers r;
  r.ax = 0x1130;
  r.bx = 0x0100;
  platform::Interrupt(platform::kIntVideo, r);
  const std::uint8_t* font = r.far_data + r.bp;
  for (int i = 0; i < kLetter - 1; ++i) Glyph(expected, font, flights[i].target, flights[i].ch);
  const Flight& flying = flights[kLetter - 1];
  Glyph(expected, font, Toward(flying.start, flying.target, 4), flying.ch);
  const Point ball = flying.start;
  for (int row = 0; row < 12; ++row) {
    for (int col = 0; col < 15; ++col) {
      const std::uint8_t p = intro::BallSprite[15 * row + col];
      if (p != 0) Plot(expected, ball.x + col, ball.y + row, p);
    }
  }

  EXPECT_EQ(testing_support::FirstDifference(expected.data(), shown.data()), "")
      << "frame " << frame << ", letter " << kLetter << " '" << flying.ch << "' from (" << ball.x
      << ", " << ball.y << ")";
  for (const intro::BallShade& s : intro::BallShades) {
    EXPECT_EQ(dac[s.index], (std::array<std::uint8_t, 3>{s.red, s.green, s.blue}))
        << "DAC entry " << int(s.index);
  }
}

}  // namespace
