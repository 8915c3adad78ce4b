// The driver's frame: start-up checks and their messages, the buffers' order, every way out
// giving vector 9 back, and the shutdown order.
#include <gtest/gtest.h>

#include <algorithm>

#include "intro/driver.h"
#include "intro/flyin.h"
#include "intro/orbit.h"
#include "keyboard/keyboard.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"

namespace {

using testing_support::MachineTest;

class DriverTest : public MachineTest {
 protected:
  // Runs the intro with Escape held from the first frame, so that it ends after one pass.
  int Run(platform::MachineConfig config = {}) {
    Boot(config);
    host.HoldEscapeFrom(0);
    return platform::RunProgram(intro::RunIntro);
  }

  platform::InterruptHandler Vector9() {
    platform::Registers r;
    r.ax = 0x3509;
    platform::Interrupt(platform::kIntDos, r);
    return r.vector;
  }

  // Log lines that matter for the run's order: heap calls, vector changes, mode sets, output
  // (each DOS write is one line, the one the host was given).
  std::vector<std::string> Milestones() {
    std::vector<std::string> lines;
    std::size_t written = 0;
    for (const auto& e : testing_support::Log()) {
      using platform::LogKind;
      if (e.kind == LogKind::kAllocate || e.kind == LogKind::kRelease) {
        lines.push_back(testing_support::Describe(e));
      } else if (e.kind == LogKind::kInterrupt && e.number == platform::kIntDos &&
                 e.in.ah() == platform::kDosSetVector) {
        lines.push_back(e.in.vector == keyboard::KeyboardHandler ? "vector 9 -> ours"
                                                                 : "vector 9 -> saved");
      } else if (e.kind == LogKind::kInterrupt && e.number == platform::kIntVideo &&
                 e.in.ah() == platform::kVideoSetMode) {
        char text[32];
        std::snprintf(text, sizeof text, "mode %02Xh", e.in.al());
        lines.push_back(text);
      } else if (e.kind == LogKind::kInterrupt && e.number == platform::kIntDos &&
                 e.in.ah() == platform::kDosWrite) {
        const auto& output = testing_support::OutputLines();
        lines.push_back(written < output.size() ? "\"" + output[written++] + "\"" : "write");
      } else if (e.kind == LogKind::kExit) {
        lines.push_back(testing_support::Describe(e));
      }
    }
    return lines;
  }
};

TEST_F(DriverTest, ProcessorBelow386IsRefusedBeforeAnythingIsTakenOver) {
  platform::MachineConfig config;
  config.cpu_class = 6;
  platform::InterruptHandler bios_handler = nullptr;
  Boot(config);
  bios_handler = Vector9();
  EXPECT_EQ(Run(config), 1);
  EXPECT_EQ(Milestones(),
            (std::vector<std::string>{"\"*ERROR* At least a 386+ cpu required to run this intro\"",
                                      "exit 1"}));
  EXPECT_EQ(Vector9(), bios_handler);
  EXPECT_EQ(platform::TypematicRequests(), 1u) << "the keyboard start-up ran first all the same";
}

TEST_F(DriverTest, MemoryCheckAtItsLimit) {
  struct Case {
    std::uint32_t free_block;
    int exit_code;
  };
  for (const Case c : {Case{196608, 0}, Case{196607, 1}, Case{0, 1}}) {
    SCOPED_TRACE(c.free_block);
    platform::MachineConfig config;
    config.conventional_memory = c.free_block;
    EXPECT_EQ(Run(config), c.exit_code);
    if (c.exit_code == 1) {
      EXPECT_EQ(Milestones(),
                (std::vector<std::string>{"\"*ERROR* At least a 128kb required to run this intro\"",
                                          "exit 1"}));
    } else {
      EXPECT_EQ(testing_support::OutputLines().back(), "ZORVEX BBs intro by NoVaRiX");
    }
  }
}

TEST_F(DriverTest, NoVgaGivesVector9BackBeforeTheProgramEnds) {
  platform::MachineConfig config;
  config.vga = false;
  EXPECT_EQ(Run(config), 1);
  EXPECT_EQ(Milestones(),
            (std::vector<std::string>{"allocate 64000", "allocate 64000", "allocate 4096",
                                      "vector 9 -> ours", "\"VGA card required\"",
                                      "vector 9 -> saved", "exit 1"}));
  EXPECT_NE(Vector9(), keyboard::KeyboardHandler);
  EXPECT_EQ(platform::VideoMode(), platform::kModeText80x25);
}

TEST_F(DriverTest, NormalRunStartsAndShutsDownInOrder) {
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(
      Milestones(),
      (std::vector<std::string>{
          "allocate 64000", "allocate 64000", "allocate 4096", "vector 9 -> ours",
          "\"VGA card detected\"", "\"80586 processor detected\"", "mode 13h", "allocate 64003",
          // released in the order they were taken, not reversed
          "release 64000", "release 64000", "release 4096", "mode 03h", "release 64003",
          "vector 9 -> saved", "\"ZORVEX BBs intro by NoVaRiX\""}));
  EXPECT_EQ(platform::LargestFreeBlock(), platform::Config().conventional_memory);
  EXPECT_EQ(platform::FramesWritten(), 1u) << "only the backdrop was shown";
}

// Which heap call gave which buffer: the sizes alone cannot tell Backdrop from WorkFrame.
TEST_F(DriverTest, BuffersAreTakenAndGivenBackInTheSameOrder) {
  std::vector<const std::uint8_t*> buffers;
  host.SetFrameHandler([&](const host::Frame& frame) {
    if (frame.number == 1) buffers = {intro::Backdrop(), intro::WorkFrame(), intro::UnderSprite()};
  });
  ASSERT_EQ(Run(), 0);
  ASSERT_EQ(buffers.size(), 3u);
  std::vector<const std::uint8_t*> allocated;
  std::vector<const std::uint8_t*> released;
  for (const auto& e : testing_support::Log()) {
    if (e.kind == platform::LogKind::kAllocate) allocated.push_back(e.block);
    if (e.kind == platform::LogKind::kRelease) released.push_back(e.block);
  }
  ASSERT_EQ(allocated.size(), 4u) << "three buffers and the virtual screen";
  ASSERT_EQ(released.size(), 4u);
  EXPECT_EQ(std::vector(allocated.begin(), allocated.begin() + 3), buffers)
      << "Backdrop, WorkFrame, UnderSprite";
  EXPECT_EQ(std::vector(released.begin(), released.begin() + 3), buffers) << "the same order";
  EXPECT_EQ(intro::Backdrop(), nullptr);
  EXPECT_EQ(intro::WorkFrame(), nullptr);
  EXPECT_EQ(intro::UnderSprite(), nullptr);
}

// PageNumber names the stored page being written, 1..7, and stays on the last one after the
// cycle; the page observer hears each page with the frames it showed.
TEST_F(DriverTest, PageNumberStaysWithinThePages) {
  EXPECT_EQ(intro::PageNumber(), 0) << "before the first page";
  std::vector<int> heard;
  intro::SetPageObserver([&](std::uint8_t page, std::uint64_t frames) {
    EXPECT_EQ(intro::PageNumber(), page);
    EXPECT_EQ(frames, 0u) << "Escape is held from the start";
    heard.push_back(page);
  });
  EXPECT_EQ(Run(), 0);
  intro::SetPageObserver(nullptr);
  EXPECT_EQ(heard, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(intro::PageNumber(), 7) << "the last page written, not one past it";
}

// FramesForCycles counts what a run shows: Escape held from the last frame of a cycle ends the
// run there, after the seven pages in full. Counting leaves the orbit tables as they were.
TEST_F(DriverTest, FramesForCyclesIsWhatARunShows) {
  const auto orbit_x = intro::OrbitX;
  const auto orbit_y = intro::OrbitY;
  const std::uint64_t cycle = intro::FramesForCycles(1);
  EXPECT_TRUE(intro::OrbitX == orbit_x && intro::OrbitY == orbit_y)
      << "counting changed the orbit tables";
  std::vector<std::uint64_t> pages;
  intro::SetPageObserver([&](std::uint8_t, std::uint64_t frames) { pages.push_back(frames); });
  host.HoldEscapeFrom(cycle);
  EXPECT_EQ(platform::RunProgram(intro::RunIntro), 0);
  intro::SetPageObserver(nullptr);
  EXPECT_EQ(host.frames(), cycle);
  ASSERT_EQ(pages.size(), 7u);
  std::uint64_t page_frames = 0;
  for (const std::uint64_t frames : pages) page_frames += frames;
  EXPECT_EQ(cycle, 1 + page_frames) << "the backdrop's flip and the pages";
  EXPECT_EQ(intro::FramesForCycles(3), 1 + 3 * page_frames);
}

// Program load puts every module's variables back as before a run, whatever the run left: a
// run stopped in the middle of a letter's flight leaves all of them set.
TEST_F(DriverTest, ProgramLoadResetsWhatTheRunLeft) {
  host.HoldEscapeFrom(40);
  ASSERT_EQ(platform::RunProgram(intro::RunIntro), 0);
  ASSERT_NE(intro::OrbitX[0], 0);
  ASSERT_NE(intro::CurrentPage[0][0], 0);
  ASSERT_NE(intro::OrbitIndex, 0);
  intro::LoadProgram();
  EXPECT_EQ(intro::OrbitX, intro::OrbitTable{});
  EXPECT_EQ(intro::OrbitY, intro::OrbitTable{});
  EXPECT_EQ(intro::CurrentPage, intro::TextPage{});
  EXPECT_EQ(intro::LetterPos[0].x, 0);
  EXPECT_EQ(intro::LetterPos[0].y, 0);
  EXPECT_EQ(intro::OrbitIndex, 0);
  EXPECT_EQ(intro::BallIndex, 0);
  EXPECT_EQ(intro::PageNumber(), 0);
}

TEST_F(DriverTest, BallShadesAreLoadedAfterTheBackdropIsShown) {
  EXPECT_EQ(Run(), 0);
  const auto& dac = platform::Dac();
  const std::uint8_t expected[7][3] = {{50, 40, 48}, {40, 30, 35}, {30, 20, 32}, {20, 10, 29},
                                       {10, 0, 26},  {1, 1, 13},   {1, 1, 10}};
  for (int i = 0; i < 7; ++i) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(dac[41 + i][c], expected[i][c]) << "entry " << 41 + i;
  }
  // 41 first, 47 last: index, red, green, blue for each.
  std::vector<std::string> writes;
  for (const auto& e : testing_support::Log()) {
    if (e.kind == platform::LogKind::kPortOut && e.number == platform::kPortDacWriteIndex) {
      writes.push_back(testing_support::Describe(e));
    }
  }
  EXPECT_EQ(writes, (std::vector<std::string>{"out 3C8h,29h", "out 3C8h,2Ah", "out 3C8h,2Bh",
                                              "out 3C8h,2Ch", "out 3C8h,2Dh", "out 3C8h,2Eh",
                                              "out 3C8h,2Fh"}));
}

}  // namespace
