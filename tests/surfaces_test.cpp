// Drawing targets, whole-frame copies, the flip, the clipped pixel and the block move.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "gfx/library_state.h"
#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"

namespace {

using testing_support::MachineTest;

// Boots the machine with the processor class in cpu_class_ and then starts the graphics library,
// so a subclass must set cpu_class_ before this SetUp runs.
class SurfacesTest : public MachineTest {
 protected:
  void SetUp() override {
    platform::MachineConfig config;
    config.cpu_class = cpu_class_;
    Boot(config);
    gfx::VgaInit();
  }
  // Class 9 unless a subclass overwrites it before SetUp; Boot reads it from the config.
  int cpu_class_ = 9;
};

// Where two frames first differ, for readable failures.
std::string FirstDifference(const std::uint8_t* expected, const std::uint8_t* actual) {
  // The index walks the frame row by row, so the column is i % 320 and the row i / 320: index 645
  // prints as pixel (5, 2).
  for (std::uint32_t i = 0; i < gfx::kFrameBytes; ++i) {
    if (expected[i] != actual[i]) {
      return "pixel (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) + "): expected " +
             std::to_string(expected[i]) + ", got " + std::to_string(actual[i]);
    }
  }
  return "";
}

// The negative cases pass only if clipping rejects them; read as unsigned 16-bit, -1 becomes 65535
// and -32768 becomes 32768, both past the 319 and 199 limits.
TEST_F(SurfacesTest, PutPixelClipsAsUnsignedAgainstTheLimits) {
  struct Case {
    std::int16_t x, y;
    bool drawn;
  };
  const Case cases[] = {
      {0, 0, true},    {319, 199, true}, {-1, 5, false},     {5, -1, false},
      {320, 0, false}, {0, 200, false},  {-32768, 0, false}, {0, 32767, false},
  };
  for (const Case& c : cases) {
    gfx::SetTarget(gfx::kTargetVirtual);
    gfx::ClearTarget(0);
    gfx::PutPixel(c.x, c.y, 7);
    const std::uint8_t* frame = gfx::VirtualScreen();
    // Counting every 7 in the cleared frame catches a pixel drawn at the wrong place, not only a
    // missing one.
    const int lit = static_cast<int>(std::count(frame, frame + gfx::kFrameBytes, 7));
    EXPECT_EQ(lit, c.drawn ? 1 : 0) << "(" << c.x << ", " << c.y << ")";
    if (c.drawn) {
      // The offset is x + 320 * y, so (319, 199) is the frame's last byte, 63999.
      EXPECT_EQ(frame[c.x + 320 * c.y], 7);
    }
  }
  // Nothing lands in the three spare bytes behind the frame.
  EXPECT_EQ(gfx::VirtualScreen()[gfx::kFrameBytes], 0);
}

TEST_F(SurfacesTest, TargetSwitchingFlipAndClear) {
  gfx::SetTarget(gfx::kTargetVirtual);
  // 2 is neither known target, so the virtual screen set just before stays the target.
  gfx::SetTarget(2);
  EXPECT_TRUE(gfx::TargetIsVirtual()) << "SetTarget(2) changes nothing";
  EXPECT_EQ(gfx::DrawTarget(), gfx::VirtualScreen());

  gfx::ClearTarget(5);
  EXPECT_EQ(platform::DisplayMemory()[0], 0) << "clearing the virtual screen leaves the display";
  // Taken before the flip so the flip can be shown to add exactly one frame.
  const auto frames = platform::FramesWritten();
  gfx::Flip();
  EXPECT_EQ(platform::FramesWritten(), frames + 1);
  EXPECT_EQ(FirstDifference(gfx::VirtualScreen(), platform::DisplayMemory()), "");

  gfx::SetTarget(gfx::kTargetDisplay);
  // 7 is also unknown, so the display stays the target.
  gfx::SetTarget(7);
  EXPECT_FALSE(gfx::TargetIsVirtual());
  gfx::ClearTarget(3);
  gfx::Flip();
  EXPECT_EQ(platform::FramesWritten(), frames + 1)
      << "Flip with the display as target does nothing";
  EXPECT_EQ(platform::DisplayMemory()[63999], 3);
  // The virtual screen still holds the 5 from the first clear, so clearing the display did not
  // reach it.
  EXPECT_EQ(gfx::VirtualScreen()[63999], 5);
}

TEST_F(SurfacesTest, FrameCopiesRoundTripWithoutTouchingTheTarget) {
  // b starts as 0xEE so any byte the round trip skips shows as a difference.
  std::vector<std::uint8_t> a(gfx::kFrameBytes), b(gfx::kFrameBytes, 0xEE);
  // The iota wraps every 256 bytes, giving a repeating 0..255 pattern.
  std::iota(a.begin(), a.end(), 0);
  gfx::SetTarget(gfx::kTargetDisplay);
  gfx::BufferToVirtual(a.data());
  gfx::VirtualToBuffer(b.data());
  EXPECT_EQ(FirstDifference(a.data(), b.data()), "");
  EXPECT_FALSE(gfx::TargetIsVirtual());
  EXPECT_EQ(gfx::DrawTarget(), platform::DisplayMemory());
}

class MoveBytesTest : public SurfacesTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    // Set before the base SetUp, because that is where Boot reads the class.
    cpu_class_ = GetParam();
    SurfacesTest::SetUp();
  }
};

TEST_P(MoveBytesTest, CopiesExactlyTheCountOnEitherPath) {
  // Confirms the parameter really reached the machine, so each instance tests its own copy path.
  ASSERT_EQ(gfx::CpuClass(), GetParam());
  // Small counts cover every leftover of 2 and 4 bytes after whole units; 3072 a large block,
  // still below the 4000-byte buffers.
  for (std::uint16_t count : {0, 1, 2, 3, 5, 6, 7, 15, 3072}) {
    std::vector<std::uint8_t> source(4000), destination(4000, 0xAA);
    std::iota(source.begin(), source.end(), 1);
    gfx::MoveBytes(source.data(), destination.data(), count);
    for (std::uint16_t i = 0; i < count; ++i) {
      ASSERT_EQ(destination[i], source[i]) << "count " << count << " byte " << i;
    }
    // The byte at index count keeps its 0xAA, so no path writes one byte too many.
    EXPECT_EQ(destination[count], 0xAA) << "the byte behind the last one, count " << count;
  }
}

// Overlapping regions move as a whole, the destination above the source or below it, on every
// path: MoveBytes(a, a + 1, 16) shifts the 16 bytes up by one, where a forward loop of units
// repeated them (1 1 2 3 4 4 6 ...).
TEST_P(MoveBytesTest, OverlappingCopiesMoveTheBytes) {
  // Positive shifts put the destination above the source, negative ones below it, so both copy
  // directions are exercised.
  for (int shift : {1, 2, 3, 4, 5, 7, 8, 15, -1, -2, -3, -4, -5, -8}) {
    for (std::uint16_t count : {1, 2, 3, 5, 6, 7, 15, 16, 17, 31, 64}) {
      std::vector<std::uint8_t> bytes(128), expected;
      std::iota(bytes.begin(), bytes.end(), 1);
      expected = bytes;
      constexpr int kFrom = 32;
      // memmove on a copy gives the expected result for overlapping regions.
      std::memmove(expected.data() + kFrom + shift, expected.data() + kFrom, count);
      gfx::MoveBytes(bytes.data() + kFrom, bytes.data() + kFrom + shift, count);
      ASSERT_EQ(bytes, expected) << "shift " << shift << ", count " << count;
    }
  }
  std::vector<std::uint8_t> a(17);
  std::iota(a.begin(), a.end(), 1);
  // The 16 bytes shift up by one, leaving the first byte in place and doubled.
  gfx::MoveBytes(a.data(), a.data() + 1, 16);
  EXPECT_EQ(a,
            (std::vector<std::uint8_t>{1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

// One instance per processor class, named class6, class7 and class9.
INSTANTIATE_TEST_SUITE_P(ByProcessorClass, MoveBytesTest, ::testing::Values(6, 7, 9),
                         [](const auto& info) { return "class" + std::to_string(info.param); });

// Every whole-frame operation leaves the same bytes whichever unit it moves in.
TEST(SurfacesAcrossClasses, SameBytesOnTheWordAndDoublewordPaths) {
  std::vector<std::vector<std::uint8_t>> results;
  // Each class gets its own host and a fresh boot, so neither run can see the other's memory.
  for (int cpu : {6, 7}) {
    host::HeadlessHost host;
    platform::MachineConfig config;
    config.cpu_class = cpu;
    intro::LoadProgram();
    platform::Boot(config, host);
    gfx::VgaInit();
    std::vector<std::uint8_t> pattern(gfx::kFrameBytes);
    // i * 13 truncated to a byte gives a pattern that is not aligned to any copy unit.
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = static_cast<std::uint8_t>(i * 13);
    gfx::SetTarget(gfx::kTargetVirtual);
    // The clear is overwritten by the copy that follows, so both operations must leave the same
    // bytes on both paths.
    gfx::ClearTarget(0x5A);
    gfx::BufferToVirtual(pattern.data());
    gfx::PutPixel(10, 10, 1);
    gfx::Flip();
    std::vector<std::uint8_t> out(gfx::kFrameBytes);
    gfx::VirtualToBuffer(out.data());
    // The virtual screen and the display are joined into one vector, so a single comparison checks
    // both.
    out.insert(out.end(), platform::DisplayMemory(), platform::DisplayMemory() + gfx::kFrameBytes);
    results.push_back(out);
  }
  // results[0] comes from class 6, results[1] from class 7.
  EXPECT_EQ(results[0], results[1]);
}

}  // namespace
