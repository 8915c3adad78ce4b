// The length of a recording: a whole cycle as the fly-in's timing counts it, checked against a
// real run, and the last frame the options ask for.
#include <gtest/gtest.h>

#include "host/headless_host.h"
#include "intro/driver.h"
#include "platform/pc.h"
#include "tools/record/recorder.h"

namespace {

struct IntroRun {
  std::uint64_t frames;
  std::vector<std::uint64_t> pages;
  int exit_code;
};

IntroRun RunWithEscapeFrom(std::uint64_t frame) {
  intro::LoadProgram();
  host::HeadlessHost host;
  host.HoldEscapeFrom(frame);
  platform::MachineConfig config;
  platform::Boot(config, host);
  std::vector<std::uint64_t> pages;
  intro::SetPageObserver([&pages](std::uint8_t, std::uint64_t frames) { pages.push_back(frames); });
  const int code = platform::RunProgram(intro::RunIntro);
  intro::SetPageObserver(nullptr);
  return {host.frames(), pages, code};
}

// Escape held from the last frame of a cycle ends the run there, after all seven pages in full;
// held one frame later, the second cycle has begun.
TEST(CycleFrames, MatchesARealRun) {
  const std::uint64_t cycle = intro::FramesForCycles(1);
  const IntroRun exact = RunWithEscapeFrom(cycle);
  EXPECT_EQ(exact.exit_code, 0);
  EXPECT_EQ(exact.frames, cycle);
  ASSERT_EQ(exact.pages.size(), 7u);
  std::uint64_t pages = 0;
  for (const std::uint64_t p : exact.pages) {
    EXPECT_GT(p, 0u);
    pages += p;
  }
  EXPECT_EQ(1 + pages, cycle);

  const IntroRun longer = RunWithEscapeFrom(cycle + 1);
  EXPECT_EQ(longer.frames, cycle + 1);
  EXPECT_EQ(longer.pages.size(), 14u);
  EXPECT_EQ(intro::FramesForCycles(2), 1 + 2 * pages);
}

TEST(LastFrame, FollowsTheOptions) {
  const std::uint64_t cycle = intro::FramesForCycles(1);
  struct Case {
    std::uint64_t cycles, frames, escape_at, last;
  };
  const std::vector<Case> cases = {
      {1, 0, 0, cycle},   {3, 0, 0, intro::FramesForCycles(3)}, {0, 500, 0, 500}, {0, 0, 900, 900},
      {0, 500, 300, 300},  // Escape before the end of the asked frames ends it sooner
      {0, 500, 800, 500},  // and after it changes nothing
      {1, 0, 40, 40},
  };
  for (const Case& c : cases) {
    record::RecordOptions options;
    options.cycles = c.cycles;
    options.frames = c.frames;
    options.escape_at = c.escape_at;
    EXPECT_EQ(record::LastFrame(options), c.last)
        << "cycles " << c.cycles << " frames " << c.frames << " escape-at " << c.escape_at;
  }
}

}  // namespace
