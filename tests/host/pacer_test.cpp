// The VGA frame schedule with a clock the test moves: absolute due times, late frames shown at
// once without moving the schedule, and the figures the stats report.
#include "host/pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace host {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(Pacer, Mode13hRefresh) {
  EXPECT_NEAR(kVgaMode13hHz, 70.086, 0.0005);
}

TEST(Pacer, ScheduleFromTheFirstFrame) {
  Pacer pacer(70.086);
  const Nanoseconds t0 = seconds(100);
  struct Step {
    Nanoseconds ready;
    Nanoseconds show;
  };
  const Step steps[] = {
      {t0, t0},  // the first frame starts the schedule
      {t0 + milliseconds(1), t0 + Nanoseconds(14'268'185)},
      {t0 + milliseconds(40), t0 + milliseconds(40)},         // late: shown at once...
      {t0 + milliseconds(41), t0 + Nanoseconds(42'804'554)},  // ...and the schedule holds
      {t0 + milliseconds(58), t0 + milliseconds(58)},
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Nanoseconds show = pacer.Ready(steps[i].ready);
    EXPECT_EQ(show.count(), steps[i].show.count()) << "frame " << i;
    pacer.Shown(show);
  }
}

TEST(Pacer, ScheduleStartsWhenTheFirstFrameIsOnScreen) {
  Pacer pacer(100);
  pacer.Ready(milliseconds(0));
  pacer.Shown(milliseconds(25));  // a whole window to fill first
  EXPECT_EQ(pacer.Ready(milliseconds(26)), milliseconds(35));
}

TEST(Pacer, NoDriftOverALongRun) {
  Pacer pacer(70.086);
  pacer.Shown(pacer.Ready(Nanoseconds(0)));
  // 70,086 frames are 1,000 seconds to the nanosecond, however the periods round.
  EXPECT_EQ(pacer.Due(70'086), seconds(1000));
  EXPECT_EQ(pacer.Due(700'860), seconds(10'000));
}

TEST(Pacer, Stats) {
  Pacer pacer(100);  // 10 ms a frame
  for (int i = 0; i < 200; ++i) {
    const Nanoseconds show = pacer.Ready(milliseconds(10 * i) - milliseconds(3));
    // Two frames in the 200 are shown 5 ms after their time, the rest exactly on it.
    pacer.Shown(show + (i == 50 || i == 150 ? milliseconds(5) : milliseconds(0)));
  }
  const FrameStats s = pacer.Stats();
  EXPECT_EQ(s.frames, 200u);
  EXPECT_NEAR(s.mean_period_ms, 10.0, 1e-9);
  EXPECT_DOUBLE_EQ(s.p99_deviation_ms, 0.0);  // 1 % of 200 is the two late ones
}

// The 99th percentile over many frames, against the exact nearest rank of every deviation:
// at most one 10 µs bin above it; past 50 ms the largest deviation seen.
TEST(Pacer, StatsOverManyFramesStayWithinABin) {
  struct Case {
    const char* name;
    std::int64_t (*deviation_ns)(int frame);
    double tolerance_ms;
  };
  const Case cases[] = {
      {"spread below 4 ms", [](int i) -> std::int64_t { return (i * 7919) % 4'000'000; }, 0.01},
      {"steady 1.5 ms", [](int) -> std::int64_t { return 1'500'000; }, 0.0},
      {"a few past 50 ms",
       [](int i) -> std::int64_t { return i % 50 == 0 ? 80'000'000 + i : 1'000; }, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pacer pacer(100);
    std::vector<std::int64_t> deviations;
    for (int i = 0; i < 100'000; ++i) {
      const Nanoseconds show = pacer.Ready(milliseconds(10 * i));
      const std::int64_t d = i == 0 ? 0 : c.deviation_ns(i);
      pacer.Shown(show + Nanoseconds(d));
      deviations.push_back(d);
    }
    std::sort(deviations.begin(), deviations.end());
    const double exact = static_cast<double>(deviations[(deviations.size() * 99 + 99) / 100 - 1]);
    const double largest = static_cast<double>(deviations.back());
    const FrameStats s = pacer.Stats();
    if (exact >= 50e6) {
      EXPECT_DOUBLE_EQ(s.p99_deviation_ms, largest / 1e6);
    } else {
      EXPECT_GE(s.p99_deviation_ms, exact / 1e6);
      EXPECT_LE(s.p99_deviation_ms, exact / 1e6 + c.tolerance_ms);
    }
  }
}

// A frame more than kStall behind its time is shown at once and the schedule starts again from
// it; a frame that is not shown (a skipped present) leaves the schedule where it was; Restart
// starts it afresh from the next frame shown.
TEST(Pacer, StallsSkipsAndRestarts) {
  Pacer pacer(100);
  pacer.Shown(pacer.Ready(milliseconds(0)));
  pacer.Ready(milliseconds(1));  // not shown
  EXPECT_EQ(pacer.Ready(milliseconds(2)), milliseconds(20));
  pacer.Shown(milliseconds(20));
  // 250 ms behind is still the old schedule; one nanosecond more is a stall.
  EXPECT_EQ(pacer.Ready(milliseconds(280)), milliseconds(280));
  EXPECT_EQ(pacer.restarts(), 0u);
  pacer.Shown(milliseconds(280));
  const Nanoseconds stalled = milliseconds(40 + 250) + Nanoseconds(1);
  EXPECT_EQ(pacer.Ready(stalled), stalled);
  EXPECT_EQ(pacer.restarts(), 1u);
  pacer.Shown(stalled + milliseconds(2));
  EXPECT_EQ(pacer.Ready(stalled + milliseconds(3)), stalled + milliseconds(12));
  pacer.Shown(stalled + milliseconds(12));
  pacer.Restart();
  EXPECT_EQ(pacer.Ready(seconds(5)), seconds(5));
  pacer.Shown(seconds(5));
  EXPECT_EQ(pacer.Ready(seconds(5)), seconds(5) + milliseconds(10));
  EXPECT_EQ(pacer.shown(), 6u);
  EXPECT_EQ(pacer.frames(), 8u);
}

// After a stall, frames that a busy display skips keep the pace: the first skipped one starts
// the schedule afresh, as a shown one would, instead of every frame coming at once until one is
// shown.
TEST(Pacer, SkippedFramesAfterAStallKeepThePace) {
  Pacer pacer(100);
  pacer.Shown(pacer.Ready(milliseconds(0)));
  const Nanoseconds stalled = seconds(1);
  EXPECT_EQ(pacer.Ready(stalled), stalled);
  pacer.Skipped(stalled);
  EXPECT_EQ(pacer.Ready(stalled + milliseconds(1)), stalled + milliseconds(10));
  pacer.Skipped(stalled + milliseconds(10));
  EXPECT_EQ(pacer.Ready(stalled + milliseconds(11)), stalled + milliseconds(20));
  EXPECT_EQ(pacer.shown(), 1u);
  EXPECT_EQ(pacer.restarts(), 1u);
}

TEST(Pacer, UnpacedShowsAtOnce) {
  Pacer pacer(0);
  EXPECT_FALSE(pacer.paced());
  EXPECT_EQ(pacer.Ready(milliseconds(5)), milliseconds(5));
  EXPECT_EQ(pacer.Ready(milliseconds(6)), milliseconds(6));
}

}  // namespace
}  // namespace host
