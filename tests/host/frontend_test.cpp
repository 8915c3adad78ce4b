// The shared front end over a fake backend whose clock only the test moves: frames wait for
// their due time, a stall starts the schedule afresh, input reaches the program as keyboard
// bytes while the front end waits, a quit holds Escape down for good, and a backend that skips
// presents keeps the schedule.
#include "host/frontend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "host/scancodes.h"
#include "platform/pc.h"

namespace host {
namespace {

using std::chrono::milliseconds;

constexpr Nanoseconds kStart = std::chrono::seconds(1000);

// The bytes the program's keyboard interrupt read from port 60h.
std::vector<std::uint8_t> received;
void KeyboardInterrupt() {
  received.push_back(platform::PortIn(platform::kPortKeyboardData));
}

class FakeBackend : public Backend {
 public:
  Nanoseconds Now() override { return clock; }
  void SleepUntil(Nanoseconds when) override {
    sleeps.push_back(when - clock);
    // A sleep may end early; a backend that cannot sleep long wakes in pieces.
    clock = std::max(clock, std::min(when, clock + longest_sleep));
  }
  std::optional<KeyEvent> PollEvent() override {
    if (next_event < events.size() && events[next_event].first <= clock) {
      return events[next_event++].second;
    }
    return std::nullopt;
  }
  bool OpenDisplay() override { return true; }
  void ShowDisplay(bool on) override { shown_modes.push_back(on); }
  Presented Present(const Frame& frame) override {
    if (paused) {
      paused_presents.push_back(frame.number);
      return Presented::kShown;
    }
    const bool skip = skip_every > 0 && frame.number % skip_every == 0;
    if (!skip) presents.push_back(clock - kStart);
    clock += present_cost;
    return skip ? Presented::kSkipped : Presented::kShown;
  }
  void ToggleFullscreen() override { ++fullscreen_toggles; }
  void Quitting() override { ++quits; }
  void Screenshot(const Frame& frame) override { screenshots.push_back(frame.number); }
  void SwitchLook() override { ++look_switches; }
  void Paused(bool on) override {
    paused = on;
    pause_changes.push_back(on);
  }
  bool Hidden() override { return clock >= hidden_from && clock < hidden_until; }
  std::string Describe() const override { return "fake, 320x200"; }

  Nanoseconds clock = kStart;
  Nanoseconds longest_sleep = std::chrono::hours(1);
  Nanoseconds present_cost{};
  int skip_every = 0;                                    // every n-th frame is skipped; 0 none
  std::vector<std::pair<Nanoseconds, KeyEvent>> events;  // at an absolute time
  std::size_t next_event = 0;
  std::vector<Nanoseconds> presents;  // since kStart
  std::vector<Nanoseconds> sleeps;    // how long each sleep asked for
  std::vector<bool> shown_modes;
  int fullscreen_toggles = 0;
  int quits = 0;
  std::vector<std::uint64_t> screenshots;  // frame numbers
  int look_switches = 0;
  bool paused = false;
  std::vector<bool> pause_changes;
  std::vector<std::uint64_t> paused_presents;  // frame numbers drawn again while paused
  Nanoseconds hidden_from = Nanoseconds::max();
  Nanoseconds hidden_until = Nanoseconds::max();
};

class FrontendTest : public testing::Test {
 protected:
  void Start(double hz) {
    auto backend = std::make_unique<FakeBackend>();
    fake = backend.get();
    frontend = std::make_unique<Frontend>(std::move(backend), FrontendOptions{"fake", hz, false});
    platform::MachineConfig config;
    platform::Boot(config, *frontend);
    platform::Registers r;
    r.ax = static_cast<std::uint16_t>(platform::kDosSetVector << 8 | platform::kIntKeyboard);
    r.vector = KeyboardInterrupt;
    platform::Interrupt(platform::kIntDos, r);
    received.clear();
    frontend->ModeSet(platform::kMode13h);
  }
  // The program composes a frame for `work`, then flips it.
  void Frame(Nanoseconds work = Nanoseconds(0)) {
    fake->clock += work;
    platform::FrameWritten();
  }
  void At(Nanoseconds since_start, KeyEvent event) {
    fake->events.emplace_back(kStart + since_start, event);
  }

  FakeBackend* fake = nullptr;
  std::unique_ptr<Frontend> frontend;
};

std::string Times(const std::vector<Nanoseconds>& times) {
  std::string text;
  for (const Nanoseconds t : times) {
    text += std::to_string(std::chrono::duration<double, std::milli>(t).count()) + " ";
  }
  return text;
}

// At 100 frames a second, frame n is due 10 n ms after the first is shown; the work before each
// flip decides whether the frame waits or is late.
TEST_F(FrontendTest, FramesWaitForTheirDueTime) {
  struct Case {
    const char* name;
    std::vector<int> work_ms;       // before each frame's flip
    std::vector<int> presented_ms;  // when each frame went on screen
  };
  const Case cases[] = {
      {"quick frames wait", {0, 1, 1, 9, 2}, {0, 10, 20, 30, 40}},
      {"a late frame is shown at once and the schedule holds",
       {0, 1, 12, 1, 1},
       {0, 10, 22, 30, 40}},
      {"a stall starts the schedule afresh from the late frame",
       {0, 1, 400, 1, 1},
       {0, 10, 410, 420, 430}},
      {"frames late but no stall: the next ones come at once",
       {0, 1, 60, 1, 1},
       {0, 10, 70, 71, 72}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(100);
    for (const int work : c.work_ms) Frame(milliseconds(work));
    std::vector<Nanoseconds> expected;
    for (const int t : c.presented_ms) expected.push_back(milliseconds(t));
    EXPECT_EQ(fake->presents, expected) << "presented at " << Times(fake->presents) << "ms";
  }
}

TEST_F(FrontendTest, AStallIsCountedAndTheFiguresKept) {
  Start(100);
  for (const int work : {0, 1, 400, 1}) Frame(milliseconds(work));
  EXPECT_EQ(frontend->pacer().restarts(), 1u);
  EXPECT_EQ(frontend->pacer().shown(), 4u);
  EXPECT_NE(frontend->StatsText().find("fake: schedule started afresh after 1 stalls\n"),
            std::string::npos)
      << frontend->StatsText();
}

// The backend's sleep may end early or be short: the frame still waits for its time, and the
// front end looks at input at least every kLongestSleep while it waits.
TEST_F(FrontendTest, LongWaitsAreTakenInPiecesWithInputBetween) {
  Start(2);  // 500 ms a frame
  fake->longest_sleep = milliseconds(30);
  At(milliseconds(120), {KeyEvent::Kind::kDown, 0x04});  // A
  Frame();
  Frame();
  EXPECT_EQ(fake->presents, (std::vector<Nanoseconds>{milliseconds(0), milliseconds(500)}));
  for (const Nanoseconds sleep : fake->sleeps) {
    EXPECT_LE(sleep, Frontend::kLongestSleep) << "slept " << Times({sleep}) << "ms at once";
  }
  // The key went down during the wait and reached the program then, not after the frame.
  EXPECT_EQ(received, (std::vector<std::uint8_t>{0x1E}));
}

// A late frame still gives the backend one turn (a page must let the browser run); the first
// frame does not wait at all.
TEST_F(FrontendTest, EveryFrameAfterTheFirstGivesTheBackendATurn) {
  Start(100);
  Frame();
  EXPECT_TRUE(fake->sleeps.empty());
  Frame(milliseconds(15));  // late
  Frame(milliseconds(15));
  EXPECT_EQ(fake->sleeps.size(), 2u);
}

TEST_F(FrontendTest, UnpacedFramesAreShownAtOnce) {
  Start(0);
  for (int i = 0; i < 3; ++i) Frame(milliseconds(1));
  EXPECT_EQ(fake->presents,
            (std::vector<Nanoseconds>{milliseconds(1), milliseconds(2), milliseconds(3)}));
}

// The user asks to stop: Escape goes down and stays down whatever follows, the backend is told
// once, and the rest of the run is neither shown nor paced.
TEST_F(FrontendTest, QuitHoldsEscapeForGood) {
  Start(100);
  At(milliseconds(5), {KeyEvent::Kind::kQuit});
  At(milliseconds(6), {KeyEvent::Kind::kUp, kUsageEscape});
  At(milliseconds(7), {KeyEvent::Kind::kFocusLost});
  At(milliseconds(8), {KeyEvent::Kind::kQuit});
  Frame();
  Frame(milliseconds(1));  // the quit comes while this frame waits
  const std::size_t sleeps = fake->sleeps.size();
  for (int i = 0; i < 5; ++i) Frame(milliseconds(1));
  EXPECT_EQ(received, (std::vector<std::uint8_t>{0x01}));
  EXPECT_EQ(fake->quits, 1);
  EXPECT_EQ(fake->presents, (std::vector<Nanoseconds>{milliseconds(0)}));
  EXPECT_EQ(fake->sleeps.size(), sleeps);
  EXPECT_TRUE(frontend->keys().quitting());
}

TEST_F(FrontendTest, AltEnterTogglesFullscreenAndSendsNothing) {
  Start(100);
  At(milliseconds(0), {KeyEvent::Kind::kDown, kUsageReturn, true});
  At(milliseconds(0), {KeyEvent::Kind::kUp, kUsageReturn});
  Frame();
  EXPECT_EQ(fake->fullscreen_toggles, 1);
  EXPECT_TRUE(received.empty());
}

// Ctrl+F5 and Ctrl+F6 are the host's: the backend keeps the frame now in display memory or
// switches its look, and the program sees Ctrl alone.
TEST_F(FrontendTest, CtrlF5AndCtrlF6AreTheHostsOwn) {
  Start(100);
  At(milliseconds(0), {KeyEvent::Kind::kDown, kUsageLeftControl});
  At(milliseconds(1), {KeyEvent::Kind::kDown, kUsageF5});
  At(milliseconds(1), {KeyEvent::Kind::kUp, kUsageF5});
  At(milliseconds(12), {KeyEvent::Kind::kDown, kUsageF6});
  At(milliseconds(12), {KeyEvent::Kind::kUp, kUsageF6});
  At(milliseconds(12), {KeyEvent::Kind::kUp, kUsageLeftControl});
  At(milliseconds(13), {KeyEvent::Kind::kDown, kUsageF5});  // F5 alone is the program's
  for (int i = 0; i < 4; ++i) Frame(milliseconds(1));
  EXPECT_EQ(fake->screenshots, (std::vector<std::uint64_t>{1}));
  EXPECT_EQ(fake->look_switches, 1);
  EXPECT_EQ(received, (std::vector<std::uint8_t>{0x1D, 0x9D, 0x3F}));
}

// Pause stops the VGA clock: the program stands inside Flip (no frame is shown, the backend is
// only asked to draw the same frame again now and then), and the same key lets it go on with
// the schedule started afresh instead of hurrying frames out to catch up.
TEST_F(FrontendTest, PauseStopsTheClockAndTheScheduleStartsAfresh) {
  Start(100);
  fake->longest_sleep = milliseconds(30);
  At(milliseconds(5), {KeyEvent::Kind::kDown, kUsagePause, true});  // Alt+Pause
  At(milliseconds(2000), {KeyEvent::Kind::kDown, kUsagePause});     // Pause alone
  Frame();
  Frame(milliseconds(1));  // the pause comes while this frame waits: it is shown at 10 ms
  const std::size_t sleeps_before = fake->sleeps.size();
  Frame(milliseconds(1));  // stands until 2 s, then is shown at once
  Frame(milliseconds(1));
  // Shown at the first wake after the key (2,021 ms: the wait was taken 30 ms at a time), the
  // next one a period later.
  EXPECT_EQ(fake->presents, (std::vector<Nanoseconds>{milliseconds(0), milliseconds(10),
                                                      milliseconds(2021), milliseconds(2031)}))
      << Times(fake->presents);
  EXPECT_EQ(fake->pause_changes, (std::vector<bool>{true, false}));
  ASSERT_FALSE(fake->paused_presents.empty());
  for (const std::uint64_t n : fake->paused_presents) EXPECT_EQ(n, 3u);
  // While paused, the front end sleeps its longest each time, looking at input between.
  for (std::size_t i = sleeps_before; i + 1 < fake->sleeps.size(); ++i) {
    EXPECT_LE(fake->sleeps[i], Frontend::kLongestSleep);
  }
  EXPECT_TRUE(received.empty());  // Pause never reaches the program
  EXPECT_FALSE(frontend->paused());
}

// The clock also stands while the backend is hidden, and a stop request ends any pause, so
// that the run reaches its end.
TEST_F(FrontendTest, HiddenPausesAndAQuitEndsAPause) {
  Start(100);
  fake->hidden_from = kStart + milliseconds(15);
  fake->hidden_until = kStart + milliseconds(1015);
  Frame();
  Frame(milliseconds(1));
  Frame(milliseconds(5));  // hidden now: stands for a second
  EXPECT_EQ(fake->presents,
            (std::vector<Nanoseconds>{milliseconds(0), milliseconds(10), milliseconds(1015)}))
      << Times(fake->presents);

  At(milliseconds(1020), {KeyEvent::Kind::kDown, kUsagePause});
  At(milliseconds(3000), {KeyEvent::Kind::kQuit});
  Frame(milliseconds(1));
  Frame(milliseconds(1));  // stands until the quit, then goes on unseen
  Frame(milliseconds(1));
  EXPECT_EQ(fake->presents.size(), 4u) << Times(fake->presents);
  EXPECT_EQ(fake->quits, 1);
  EXPECT_EQ(received, (std::vector<std::uint8_t>{0x01}));
  EXPECT_FALSE(frontend->paused());
}

// A backend that cannot keep up skips presents: the frames after keep their due times and the
// figures count only what was shown.
TEST_F(FrontendTest, SkippedPresentsKeepTheSchedule) {
  Start(100);
  fake->skip_every = 2;
  for (int i = 0; i < 6; ++i) Frame(milliseconds(1));
  EXPECT_EQ(fake->presents,
            (std::vector<Nanoseconds>{milliseconds(1), milliseconds(21), milliseconds(41)}));
  EXPECT_EQ(frontend->skipped(), 3u);
  EXPECT_EQ(frontend->pacer().shown(), 3u);
  const std::string stats = frontend->StatsText();
  EXPECT_NE(stats.find("fake: fake, 320x200\n"), std::string::npos) << stats;
  EXPECT_NE(stats.find("fake: frames shown 3\n"), std::string::npos) << stats;
  EXPECT_NE(stats.find("fake: frames skipped 3\n"), std::string::npos) << stats;
  EXPECT_NE(stats.find("fake: mean frame period 20.00000 ms (schedule 10.00000 ms)\n"),
            std::string::npos)
      << stats;
}

// Outside mode 13h nothing is shown or waited for, but input is still read; entering the mode
// again starts the schedule afresh from the next frame shown.
TEST_F(FrontendTest, OnlyMode13hIsShownAndEnteringItRestartsTheSchedule) {
  Start(100);
  Frame();
  frontend->ModeSet(platform::kModeText80x25);
  At(milliseconds(100), {KeyEvent::Kind::kDown, 0x04});
  Frame(milliseconds(100));
  EXPECT_EQ(received, (std::vector<std::uint8_t>{0x1E}));
  frontend->ModeSet(platform::kMode13h);
  Frame(milliseconds(3));
  Frame(milliseconds(1));
  EXPECT_EQ(fake->presents,
            (std::vector<Nanoseconds>{milliseconds(0), milliseconds(103), milliseconds(113)}));
  EXPECT_EQ(fake->shown_modes, (std::vector<bool>{true, false, true}));
}

}  // namespace
}  // namespace host
