// The letter fly-in, measured on AnimatePage itself: the first page's worked figures, the
// motion and timing of single letters, and the frame count arithmetic against the real thing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "intro/flyin.h"
#include "intro/orbit.h"
#include "intro/scene.h"
#include "tests/scene_fixture.h"

namespace {

using intro::LineOrigin;
using testing_support::SceneTest;

LineOrigin Cell(int line, int k) {
  return {static_cast<std::int16_t>(intro::LineOrigins[line].x + 8 * (k - 1)),
          intro::LineOrigins[line].y};
}

LineOrigin OrbitPoint(int i) {
  return {intro::OrbitX[i & 0xFF], intro::OrbitY[i & 0xFF]};
}

// Where a letter that left `start` for `target` stands after `frames` frames of 4 steps.
LineOrigin After(LineOrigin start, LineOrigin target, int frames) {
  auto axis = [frames](int from, int to) {
    const int gap = to - from;
    const int moved = std::min(std::abs(gap), 4 * frames);
    return static_cast<std::int16_t>(from + (gap < 0 ? -moved : moved));
  };
  return {axis(start.x, target.x), axis(start.y, target.y)};
}

struct Letter {
  int line, k;
};
// The letters of a page in the order they are written: every character that is not a space.
std::vector<Letter> LettersOf(const intro::TextPage& page) {
  std::vector<Letter> letters;
  for (int line = 0; line < intro::kLinesPerPage; ++line) {
    for (int k = 1; k <= page[line][0]; ++k) {
      if (page[line][k] != ' ') letters.push_back({line, k});
    }
  }
  return letters;
}

using FlyInTest = SceneTest;

TEST_F(FlyInTest, WorkedExampleOfThePageOne) {
  LoadPage(intro::TextPages[0]);
  intro::AnimatePage();

  ASSERT_EQ(records.size(), 5794u);
  EXPECT_EQ(records.back().letter, 191);
  EXPECT_EQ(LettersOf(intro::TextPages[0]).size(), 191u);
  EXPECT_EQ(intro::OrbitIndex, 247);

  // "C" (line 0, character 9) leaves the ball at (27, 112), step 85, for (94, 9).
  EXPECT_EQ(Cell(0, 9), (LineOrigin{94, 9}));
  EXPECT_EQ(OrbitPoint(85), (LineOrigin{27, 112}));
  EXPECT_EQ(records[0].ball_index, 85);
  EXPECT_EQ(records[0].letter_pos[0], (LineOrigin{31, 108})) << "four steps from the corner";
  // It takes 26 frames, the ball at step 110 in the last of them.
  EXPECT_EQ(records[25].letter, 1);
  EXPECT_EQ(records[25].ball_index, 110);
  EXPECT_EQ(records[25].letter_pos[0], (LineOrigin{94, 9}));
  // "a" (cell (102, 9)) starts at step 111, point (267, 37), and takes 42 frames.
  EXPECT_EQ(records[26].letter, 2);
  EXPECT_EQ(records[26].ball_index, 111);
  EXPECT_EQ(OrbitPoint(111), (LineOrigin{267, 37}));
  EXPECT_EQ(records[26].letter_pos[0], (LineOrigin{263, 33}));
  EXPECT_EQ(records[26 + 41].letter, 2);
  EXPECT_EQ(records[26 + 42].letter, 3);
}

// Every frame of the first page: the ball moves one orbit step per frame without a break
// (spaces and blank lines take none), each letter leaves the ball where the ball stands in
// its first frame, moves four pixels per axis per frame and ends its flight in its cell.
TEST_F(FlyInTest, EveryLetterOfPageOneLeavesTheBallAndFliesHome) {
  LoadPage(intro::TextPages[0]);
  intro::AnimatePage();
  const std::vector<Letter> letters = LettersOf(intro::TextPages[0]);
  ASSERT_FALSE(records.empty());

  bool wrapped_in_flight = false;
  std::size_t first = 0;  // the first frame of the current letter
  for (std::size_t f = 0; f < records.size(); ++f) {
    SCOPED_TRACE("frame " + std::to_string(f + 1));
    const auto& r = records[f];
    if (f > 0) {
      ASSERT_EQ(r.ball_index, static_cast<std::uint8_t>(records[f - 1].ball_index + 1));
      if (r.letter == records[f - 1].letter && r.ball_index == 0) wrapped_in_flight = true;
      if (r.letter != records[f - 1].letter) first = f;
    }
    EXPECT_EQ(r.orbit_index, static_cast<std::uint8_t>(r.ball_index + 1));
    ASSERT_LE(r.letter, static_cast<int>(letters.size()));
    const Letter& l = letters[r.letter - 1];
    const LineOrigin start = OrbitPoint(records[first].ball_index);
    const LineOrigin expected = After(start, Cell(l.line, l.k), static_cast<int>(f - first + 1));
    ASSERT_EQ(r.letter_pos[l.line], expected) << "letter " << r.letter;
    const bool last_of_letter = f + 1 == records.size() || records[f + 1].letter != r.letter;
    EXPECT_EQ(expected == Cell(l.line, l.k), last_of_letter) << "letter " << r.letter;
  }
  EXPECT_TRUE(wrapped_in_flight) << "step 255 is followed by 0 in the middle of a flight";
}

TEST_F(FlyInTest, FrameArithmeticAgreesWithTheAnimationOnEveryPage) {
  for (int page = 0; page < intro::kPageCount; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    LoadPage(intro::TextPages[page]);
    intro::AnimatePage();
    const intro::PageTiming timing = intro::TimePage(intro::TextPages[page], 85);
    EXPECT_EQ(timing.frames, records.size());
    EXPECT_EQ(timing.letters, records.empty() ? 0u : static_cast<unsigned>(records.back().letter));
    EXPECT_EQ(timing.orbit_index_after, intro::OrbitIndex);
  }
}

TEST_F(FlyInTest, StepLetterMovesYThenXOnePixelEach) {
  // Line 3, character 2: the cell (38, 36).
  struct Case {
    LineOrigin from, to;
  };
  const Case cases[] = {
      {{38, 36}, {38, 36}},  // home: nothing moves
      {{30, 20}, {31, 21}}, {{50, 50}, {49, 49}}, {{38, 20}, {38, 21}},
      {{50, 36}, {49, 36}}, {{-5, -2}, {-4, -1}}, {{37, 37}, {38, 36}},
  };
  for (const Case& c : cases) {
    intro::LetterPos.fill({7, 7});
    intro::LetterPos[3] = c.from;
    intro::StepLetter(3, 2);
    EXPECT_EQ(intro::LetterPos[3], c.to) << "from " << c.from;
    for (int line = 0; line < intro::kLinesPerPage; ++line) {
      if (line != 3) {
        EXPECT_EQ(intro::LetterPos[line], (LineOrigin{7, 7})) << "line " << line;
      }
    }
  }
}

// One letter, line 3 character 2 (cell (38, 36)), leaving a ball moved to a chosen point.
TEST_F(FlyInTest, LetterTimeFromItsStart) {
  struct Case {
    int dx, dy, frames;
  };
  const Case cases[] = {
      {0, 0, 1},  // starts in its own cell
      {4, -4, 1}, {-4, 4, 1}, {5, 0, 2}, {0, -5, 2}, {9, 1, 3}, {-12, 13, 4},
  };
  const LineOrigin cell = Cell(3, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE("start " + std::to_string(c.dx) + ", " + std::to_string(c.dy) + " off");
    intro::BuildOrbit();
    intro::OrbitX[85] = static_cast<std::int16_t>(cell.x + c.dx);
    intro::OrbitY[85] = static_cast<std::int16_t>(cell.y + c.dy);
    const auto page = MakePage({{3, " A"}});
    LoadPage(page);
    intro::AnimatePage();
    EXPECT_EQ(records.size(), static_cast<std::size_t>(c.frames));
    EXPECT_EQ(intro::OrbitIndex, 85 + c.frames);
    EXPECT_EQ(intro::LetterPos[3], cell);
    EXPECT_EQ(intro::TimePage(page, 85).frames, static_cast<std::uint32_t>(c.frames));
  }
  intro::BuildOrbit();  // the tables as the run has them, for whatever runs next
}

TEST_F(FlyInTest, SpacesAndBlankLinesCostNoFrame) {
  const std::uint64_t before = Shown();
  LoadPage(MakePage({}));
  const auto display = Display();
  intro::AnimatePage();
  EXPECT_EQ(Shown(), before) << "a page of blank lines shows nothing";
  EXPECT_EQ(intro::OrbitIndex, 85);
  EXPECT_EQ(Display(), display);
  EXPECT_EQ(work_frame, backdrop);

  // A letter, a blank line, leading spaces, a letter: the second leaves the ball at the step
  // after the ball's step in the first letter's last frame.
  LoadPage(MakePage({{0, "x"}, {2, "     y"}}));
  intro::AnimatePage();
  ASSERT_GE(records.size(), 2u);
  const auto second =
      std::find_if(records.begin(), records.end(), [](const auto& r) { return r.letter == 2; });
  ASSERT_NE(second, records.end());
  EXPECT_EQ(second->ball_index, static_cast<std::uint8_t>(std::prev(second)->ball_index + 1));
  EXPECT_EQ(second->letter_pos[2], After(OrbitPoint(second->ball_index), Cell(2, 6), 1));
}

}  // namespace
