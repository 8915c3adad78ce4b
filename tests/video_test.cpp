// Video start-up and shutdown: the processor check and its cache, the VGA probe, the lines
// printed, the surfaces cleared, and the video mode handed back exactly.
#include <gtest/gtest.h>

#include <algorithm>

#include "gfx/font.h"
#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"

namespace {

using testing_support::MachineTest;
using VideoTest = MachineTest;

// Counts the processor probes in the machine's log, so a test can tell a fresh probe from an
// answer given from the cache.
int CountProbes() {
  const auto& log = testing_support::Log();
  return static_cast<int>(std::count_if(log.begin(), log.end(), [](const platform::LogEntry& e) {
    return e.kind == platform::LogKind::kCpuProbe;
  }));
}

// True when any logged interrupt went to the video service with AH asking to set a mode; the
// refusal cases use it to show the mode was never touched.
bool ModeWasSet() {
  const auto& log = testing_support::Log();
  return std::any_of(log.begin(), log.end(), [](const platform::LogEntry& e) {
    return e.kind == platform::LogKind::kInterrupt && e.number == platform::kIntVideo &&
           e.in.ah() == platform::kVideoSetMode;
  });
}

// Two DetectCpu calls and a VgaInit leave exactly one probe in the log, so every answer after the
// first, CpuClass included, comes from the cached class 8.
TEST_F(VideoTest, DetectCpuProbesOnceAndAnswersFromItsCacheAfterwards) {
  platform::MachineConfig config;
  config.cpu_class = 8;
  Boot(config);
  EXPECT_EQ(gfx::DetectCpu(), 8);
  EXPECT_EQ(gfx::DetectCpu(), 8);
  gfx::VgaInit();
  EXPECT_EQ(gfx::CpuClass(), 8);
  EXPECT_EQ(CountProbes(), 1);
}

TEST_F(VideoTest, ThisProcessorIsFoundToBeA586) {
  EXPECT_EQ(gfx::DetectCpu(), gfx::kCpu80586);
}

TEST_F(VideoTest, VgaInitLinesAndRefusalsByMachine) {
  struct Case {
    int cpu;
    bool vga;
    std::vector<std::string> lines;
    bool refused;
  };
  // Classes 6 and up pass; class 5 and below get the VGA line and then a refusal, exit code 1.
  // Without a VGA the refusal comes first, so no line about the processor is printed.
  const Case cases[] = {
      {9, true, {"VGA card detected", "80586 processor detected"}, false},
      {8, true, {"VGA card detected", "80486 processor detected"}, false},
      {7, true, {"VGA card detected", "80386 processor detected"}, false},
      {6, true, {"VGA card detected", "80286 processor detected"}, false},
      {5, true, {"VGA card detected", "80286 processor or higher required"}, true},
      {0, true, {"VGA card detected", "80286 processor or higher required"}, true},
      {9, false, {"VGA card required"}, true},
      {2, false, {"VGA card required"}, true},  // nothing about the processor without a VGA
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("class " + std::to_string(c.cpu) + (c.vga ? " with VGA" : " without VGA"));
    platform::MachineConfig config;
    config.cpu_class = c.cpu;
    config.vga = c.vga;
    Boot(config);
    // RunProgram hands back the program's exit code: 0 when VgaInit went on, 1 when it refused.
    const int code = platform::RunProgram(gfx::VgaInit);
    EXPECT_EQ(code, c.refused ? 1 : 0);
    EXPECT_EQ(testing_support::OutputLines(), c.lines);
    EXPECT_EQ(ModeWasSet(), !c.refused) << "a refusal leaves the video mode alone";
    EXPECT_EQ(platform::VideoMode(), c.refused ? platform::kModeText80x25 : platform::kMode13h);
    if (c.refused) {
      // A refused start allocates nothing, so the largest free block is still all of conventional
      // memory.
      EXPECT_EQ(platform::LargestFreeBlock(), config.conventional_memory) << "nothing allocated";
    }
  }
}

TEST_F(VideoTest, VgaInitLeavesTheLibraryReady) {
  platform::MachineConfig config;
  // Both the heap and the display start filled with non-zero bytes, so a zero count afterwards can
  // only come from VgaInit clearing them.
  config.memory_fill = 0xA5;  // the off-screen frame is not cleared by the heap
  Boot(config);
  std::fill_n(platform::DisplayMemory(), 64000, 0x33);
  gfx::VgaInit();
  const std::uint8_t* display = platform::DisplayMemory();
  const std::uint8_t* virtual_screen = gfx::VirtualScreen();
  const auto not_zero = [](std::uint8_t b) { return b != 0; };
  EXPECT_EQ(std::count_if(display, display + 64000, not_zero), 0) << "display bytes not 0";
  EXPECT_EQ(std::count_if(virtual_screen, virtual_screen + 64000, not_zero), 0)
      << "off-screen bytes not 0";
  EXPECT_EQ(gfx::DrawTarget(), platform::DisplayMemory());
  EXPECT_FALSE(gfx::TargetIsVirtual());
  EXPECT_EQ(gfx::ClipMaxX(), 319);
  EXPECT_EQ(gfx::ClipMaxY(), 199);
  EXPECT_EQ(gfx::Font().kind, gfx::kFontRom);
  EXPECT_EQ(gfx::Font().width, 8);
  EXPECT_EQ(gfx::Font().height, 8);
  // The 64,003-byte allocation is rounded up to whole 16-byte paragraphs: 64003 / 16 is about
  // 4000.2, so 4001 paragraphs, or 64016 bytes.
  EXPECT_EQ(platform::LargestFreeBlock(), platform::Config().conventional_memory - 64016)
      << "64,003 bytes in whole paragraphs";
}

TEST_F(VideoTest, VgaDoneHandsTheModeByteBackUnchanged) {
  // 0x83 has its high bit set, so the check on the last mode set shows the byte goes back exactly
  // as saved, not masked.
  for (std::uint8_t mode : {0x03, 0x83, 0x07}) {
    SCOPED_TRACE(mode);
    platform::MachineConfig config;
    config.video_mode = mode;
    Boot(config);
    gfx::VgaInit();
    gfx::VgaDone();
    // Searches the log from its end, so the mode set found is VgaDone's and not VgaInit's earlier
    // one.
    const auto& last_set = *std::find_if(
        testing_support::Log().rbegin(), testing_support::Log().rend(),
        [](const platform::LogEntry& e) {
          return e.kind == platform::LogKind::kInterrupt && e.in.ah() == platform::kVideoSetMode;
        });
    EXPECT_EQ(last_set.in.al(), mode) << "high bit included";
    EXPECT_EQ(gfx::SavedVideoMode(), mode);
    EXPECT_EQ(platform::LargestFreeBlock(), config.conventional_memory)
        << "the virtual screen is released";
  }
}

}  // namespace
