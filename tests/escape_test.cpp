// Escape, the only way out of the page cycle: held before the first page, pressed while a
// letter flies, and pressed during a page and released before the next, with keys scripted
// on the headless host and the shown frames captured.
#include <gtest/gtest.h>

#include <vector>

#include "intro/driver.h"
#include "intro/flyin.h"
#include "intro/orbit.h"
#include "keyboard/keyboard.h"
#include "platform/pc.h"
#include "tests/scene_fixture.h"

namespace {

using testing_support::FirstDifference;
using testing_support::MachineTest;
using testing_support::SceneTest;

constexpr std::uint8_t kEscapeDown = 0x01;
constexpr std::uint8_t kEscapeUp = 0x81;

// The whole program, Escape scripted on the host.
class DriverEscapeTest : public MachineTest {
 protected:
  int Run() {
    host.SetFrameHandler([this](const host::Frame& frame) {
      if (frame.number == 1) first_frame.assign(frame.pixels, frame.pixels + 64000);
    });
    return platform::RunProgram(intro::RunIntro);
  }
  std::vector<std::uint8_t> first_frame;
};

TEST_F(DriverEscapeTest, HeldBeforeTheFirstPageEndsAfterOnePassWithNothingDrawn) {
  host.HoldEscapeFrom(0);  // down as soon as the backdrop is shown
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(platform::FramesWritten(), 1u) << "only the backdrop";
  EXPECT_EQ(testing_support::PageFrames(), std::vector<std::uint64_t>(7, 0))
      << "seven pages, no frame";
  ASSERT_FALSE(first_frame.empty());
  for (int i = 0; i < 110 * 320; ++i) {
    ASSERT_EQ(first_frame[i], 0) << "pixel (" << i % 320 << ", " << i / 320 << ")";
  }
  ASSERT_FALSE(testing_support::OutputLines().empty());
  EXPECT_EQ(testing_support::OutputLines().back(), "ZORVEX BBs intro by NoVaRiX");
}

// A press seen during page 3 is still held when page 4 starts: with keys arriving as frames
// are shown, the rest of the cycle passes without a frame and the run ends after page 7.
TEST_F(DriverEscapeTest, PressedDuringPageThreeEndsTheCycle) {
  intro::BuildOrbit();
  std::uint64_t page_three = 1;
  for (int page = 0; page < 2; ++page)
    page_three += intro::TimePage(intro::TextPages[page], 85).frames;
  host.HoldEscapeFrom(page_three + 100);
  EXPECT_EQ(Run(), 0);
  const std::vector<std::uint64_t> expected = {intro::TimePage(intro::TextPages[0], 85).frames,
                                               intro::TimePage(intro::TextPages[1], 85).frames,
                                               100,
                                               0,
                                               0,
                                               0,
                                               0};
  EXPECT_EQ(testing_support::PageFrames(), expected);
  EXPECT_EQ(testing_support::OutputLines().back(), "ZORVEX BBs intro by NoVaRiX");
}

class AnimationEscapeTest : public SceneTest {
 protected:
  void Press(std::uint8_t byte) {
    platform::QueueKeyboardByte(byte);
    platform::DeliverKeyboardBytes();
  }
  // Pixels where two frames differ, as a bounding box: {x0, y0, x1, y1}, or all -1.
  static std::array<int, 4> DifferenceBox(const Frame& a, const Frame& b) {
    std::array<int, 4> box = {-1, -1, -1, -1};
    for (int i = 0; i < 64000; ++i) {
      if (a[i] == b[i]) continue;
      const int x = i % 320, y = i / 320;
      if (box[0] < 0) box = {x, y, x, y};
      box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    }
    return box;
  }
};

TEST_F(AnimationEscapeTest, HeldAtEntryDrawsAndShowsNothing) {
  LoadPage(intro::TextPages[0]);
  Press(kEscapeDown);
  work_frame.assign(64000, 77);  // WorkFrame must come out exactly as it went in
  const Frame display = Display();
  const Frame virtual_screen = Virtual();
  const std::uint64_t shown = Shown();
  const std::size_t log = testing_support::Log().size();

  intro::AnimatePage();
  EXPECT_EQ(Shown(), shown);
  EXPECT_EQ(work_frame, Frame(64000, 77));
  EXPECT_EQ(FirstDifference(display.data(), Display().data()), "");
  EXPECT_EQ(FirstDifference(virtual_screen.data(), Virtual().data()), "");
  EXPECT_EQ(testing_support::Log().size(), log);
}

// Escape comes with frame 40 of page 1, the 14th frame of its second letter.
TEST_F(AnimationEscapeTest, PressedDuringAFlightEndsThePageAtThatFrame) {
  LoadPage(intro::TextPages[0]);
  host.HoldEscapeFrom(Shown() + 40);
  keep_frames = {40};
  intro::AnimatePage();

  ASSERT_EQ(records.size(), 40u) << "the frame in which Escape was seen is the last shown";
  EXPECT_EQ(records.back().letter, 2) << "no further letter started";
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(FirstDifference(kept[0].data(), Display().data()), "");

  // The letter in flight is not committed: WorkFrame holds the backdrop and the first letter.
  const auto letter_pos = intro::LetterPos[0];
  const auto committed = DifferenceBox(work_frame, backdrop);
  EXPECT_TRUE(committed[0] >= 94 && committed[2] <= 101 && committed[1] >= 10 && committed[3] <= 17)
      << "only the first letter, in its cell (94, 9): changes in x " << committed[0] << ".."
      << committed[2] << ", y " << committed[1] << ".." << committed[3];
  // The off-screen frame has the ball erased and the flying letter where it was last drawn.
  const auto flying = DifferenceBox(Virtual(), work_frame);
  EXPECT_GE(flying[0], letter_pos.x);
  EXPECT_LE(flying[2], letter_pos.x + 7);
  EXPECT_GE(flying[1], letter_pos.y + 1);
  EXPECT_LE(flying[3], letter_pos.y + 8);
  // What is shown differs from the off-screen frame only under the ball.
  const int bx = intro::OrbitX[intro::BallIndex], by = intro::OrbitY[intro::BallIndex];
  const auto ball = DifferenceBox(Display(), Virtual());
  EXPECT_GE(ball[0], bx);
  EXPECT_LE(ball[2], bx + 14);
  EXPECT_GE(ball[1], std::max(by, 0));
  EXPECT_LE(ball[3], by + 11);
}

TEST_F(AnimationEscapeTest, PressedInTheFrameALetterArrivesKeepsItUncommitted) {
  LoadPage(intro::TextPages[0]);
  host.HoldEscapeFrom(Shown() + 26);  // the first letter is home in frame 26
  intro::AnimatePage();
  EXPECT_EQ(records.size(), 26u);
  EXPECT_EQ(intro::LetterPos[0], (intro::LineOrigin{94, 9}))
      << "home whether or not Escape is held";
  EXPECT_EQ(work_frame, backdrop) << "the next commit never came";
}

// The driver's page cycle, page by page: Escape goes down with frame 100 of page 3 and comes up
// again (a keyboard interrupt of its own) before page 4 starts. Page 3 stops at that frame;
// page 4 and the rest are written in full from the clean backdrop.
TEST_F(AnimationEscapeTest, PressedDuringPageThreeReleasedBeforePageFour) {
  std::vector<std::size_t> frames;
  std::vector<Frame> first_frames;
  for (int page = 0; page < intro::kPageCount; ++page) {
    LoadPage(intro::TextPages[page]);
    keep_frames = {1};
    kept.clear();
    if (page == 2) host.HoldEscapeFrom(Shown() + 100);
    if (page == 3) Press(kEscapeUp);
    intro::AnimatePage();
    frames.push_back(records.size());
    first_frames.push_back(kept.empty() ? Frame() : kept[0]);
  }
  for (int page = 0; page < intro::kPageCount; ++page) {
    SCOPED_TRACE("page " + std::to_string(page + 1));
    const std::size_t full = intro::TimePage(intro::TextPages[page], 85).frames;
    EXPECT_EQ(frames[page], page == 2 ? 100 : full);
  }
  // Page 4's first frame: the clean backdrop, one letter and the ball, nothing of page 3.
  ASSERT_EQ(first_frames[3].size(), 64000u);
  const auto box = DifferenceBox(first_frames[3], backdrop);
  EXPECT_GE(box[0], 27 - 1);
  EXPECT_LE(box[2], 31 + 15);
  EXPECT_GE(box[1], 100);  // the ball at (27, 112) and a letter 4 pixels toward line 0
  EXPECT_EQ(keyboard::KeyDown[keyboard::kScanEscape], 0);
}

}  // namespace
