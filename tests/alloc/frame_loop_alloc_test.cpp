// The frame loop users run allocates nothing per frame, counted by a global operator new of
// this executable: the front end over the headless backend (the key script's bytes every
// frame), over a backend that types keys (repeats, releases, focus lost), over the terminal
// backend on a pseudo-terminal with letters typed, and over the window on SDL's dummy driver.
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/frontend.h"
#include "host/headless_host.h"
#include "host/scancodes.h"
#include "host/term/terminal_host.h"
#include "host/window_host.h"
#include "intro/driver.h"
#include "keyboard/keyboard.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"

namespace {

std::atomic<std::uint64_t> allocations{0};

void* Allocate(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  const auto alignment = static_cast<std::size_t>(align);
  const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
  if (void* p = std::aligned_alloc(alignment, rounded == 0 ? alignment : rounded)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  allocations.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size == 0 ? 1 : size);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace {

constexpr std::uint64_t kCycleFrames = 15387;  // the backdrop and one whole cycle

// Every frame brings a key down and up (A, then the grey cursor-right with its E0h prefix);
// one frame brings more bytes than the keyboard queue holds. Escape goes down after two
// whole cycles, so the run passes from page 7 to page 1 and ends by its own path.
std::vector<host::ScriptedKey> Keys() {
  std::vector<host::ScriptedKey> keys;
  for (std::uint64_t frame = 1; frame < 2 * kCycleFrames; ++frame) {
    if (frame % 2 == 0) {
      keys.push_back({frame, 0x1E});
      keys.push_back({frame, 0x9E});
    } else {
      for (std::uint8_t byte : {0xE0, 0x4D, 0xE0, 0xCD}) keys.push_back({frame, byte});
    }
  }
  for (std::size_t i = 0; i < 2 * platform::kKeyboardQueueBytes; ++i) {
    keys.push_back({5000, static_cast<std::uint8_t>(i % 2 == 0 ? 0x30 : 0xB0)});
  }
  keys.push_back({2 * kCycleFrames - 1, 0x01});
  std::stable_sort(
      keys.begin(), keys.end(),
      [](const host::ScriptedKey& a, const host::ScriptedKey& b) { return a.frame < b.frame; });
  return keys;
}

// Counts the allocations between the first frame the host shows and the last.
struct FrameCounts {
  std::uint64_t at_first = 0;
  std::uint64_t at_last = 0;
  std::uint64_t frames = 0;
};
void CountFrames(host::HeadlessHost& host, FrameCounts& counts) {
  host.SetFrameHandler([&counts](const host::Frame& frame) {
    const std::uint64_t now = allocations.load(std::memory_order_relaxed);
    if (frame.number == 1) counts.at_first = now;
    counts.at_last = now;
    counts.frames = frame.number;
  });
}

TEST(FrameLoop, AllocatesNothingFromTheFirstFrameToTheLast) {
  host::HeadlessHost host(Keys());
  FrameCounts counts;
  CountFrames(host, counts);
  tools::BootHeadless(host);
  ASSERT_EQ(platform::RunProgram(intro::RunIntro), 0);

  EXPECT_EQ(counts.frames, 2 * kCycleFrames - 1) << "two whole cycles and the backdrop";
  EXPECT_EQ(intro::PageNumber(), 7);
  EXPECT_EQ(counts.at_last - counts.at_first, 0u)
      << "allocations between the first frame and the last";
}

// A backend that plays a user at a keyboard, on a clock of its own that sleeping moves: keys
// pressed and let go every few frames, one held long enough to repeat, the focus lost now and
// then with keys down, Alt+Enter, and Escape held down after two whole cycles. It counts the
// allocations at the frames it is given.
class TypingBackend : public host::Backend {
 public:
  host::Nanoseconds Now() override { return clock_; }
  void SleepUntil(host::Nanoseconds when) override { clock_ = std::max(clock_, when); }
  std::optional<host::KeyEvent> PollEvent() override {
    using Kind = host::KeyEvent::Kind;
    const std::uint64_t frame = platform::FramesWritten();
    if (frame == polled_) return std::nullopt;
    // Each frame's events in turn, then none until the next frame.
    switch (step_++) {
      case 0:
        if (frame % 2 == 0) return host::KeyEvent{Kind::kDown, 0x04};  // A
        return Next();
      case 1:
        if (frame % 2 == 0) return host::KeyEvent{Kind::kUp, 0x04};
        return Next();
      case 2:
        // The grey cursor-right held for 40 frames: the keyboard's repeats come meanwhile.
        if (frame % 100 == 10) return host::KeyEvent{Kind::kDown, 0x4F};
        if (frame % 100 == 50) return host::KeyEvent{Kind::kUp, 0x4F};
        return Next();
      case 3:
        if (frame % 500 == 20) return host::KeyEvent{Kind::kFocusLost};
        return Next();
      case 4:
        if (frame % 300 == 0) return host::KeyEvent{Kind::kDown, host::kUsageReturn, true};
        return Next();
      case 5:
        if (frame % 300 == 1) return host::KeyEvent{Kind::kUp, host::kUsageReturn};
        return Next();
      case 6:
        if (frame == 2 * kCycleFrames - 1) return host::KeyEvent{Kind::kDown, host::kUsageEscape};
        return Next();
      default:
        step_ = 0;
        polled_ = frame;
        return std::nullopt;
    }
  }
  bool OpenDisplay() override { return true; }
  host::Presented Present(const host::Frame& frame) override {
    const std::uint64_t now = allocations.load(std::memory_order_relaxed);
    if (frame.number == 1) counts.at_first = now;
    counts.at_last = now;
    counts.frames = frame.number;
    return host::Presented::kShown;
  }
  void WriteOutput(std::string_view) override {}

  FrameCounts counts;

 private:
  std::optional<host::KeyEvent> Next() { return PollEvent(); }

  host::Nanoseconds clock_{};
  std::uint64_t polled_ = 0;
  int step_ = 0;
};

// The loop users run, with keys typed: the front end paced on the VGA's clock, the key state's
// repeats and releases, and the bytes handed to the program.
TEST(FrameLoop, TheFrontEndWithKeysTypedAllocatesNothing) {
  auto backend = std::make_unique<TypingBackend>();
  const TypingBackend& typing = *backend;
  host::Frontend frontend(std::move(backend), host::FrontendOptions{"typing", host::kVgaMode13hHz});
  intro::LoadProgram();
  platform::Boot({}, frontend);
  ASSERT_EQ(platform::RunProgram(intro::RunIntro), 0);

  EXPECT_EQ(typing.counts.frames, 2 * kCycleFrames - 1) << "two whole cycles and the backdrop";
  EXPECT_GT(frontend.pacer().shown(), 0u);
  EXPECT_EQ(typing.counts.at_last - typing.counts.at_first, 0u)
      << "allocations between the first frame and the last";
}

// Allocations counted from the end of one page of the cycle to the end of another: the steady
// state of a host whose frames the test does not see one by one. After the last page counted,
// the user asks the program to stop (SIGTERM), as at a terminal.
struct PageCounts {
  std::uint64_t at_from = 0;
  std::uint64_t at_to = 0;
  std::uint64_t frames = 0;  // of the pages counted
  int pages = 0;
};
void CountPages(PageCounts& counts, int from, int to) {
  intro::SetPageObserver([&counts, from, to](std::uint8_t page, std::uint64_t frames) {
    const std::uint64_t now = allocations.load(std::memory_order_relaxed);
    counts.pages = page;
    if (page == from) counts.at_from = now;
    if (page > from && page <= to) counts.frames += frames;
    if (page == to) {
      counts.at_to = now;
      std::raise(SIGTERM);
    }
  });
}

// A terminal at the far end of a pseudo-terminal: it reads everything the program sends and
// types a letter now and then, until told to stop.
class FakeTerminal {
 public:
  FakeTerminal() {
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
    saved_in_ = dup(STDIN_FILENO);
    saved_out_ = dup(STDOUT_FILENO);
    std::fflush(stdout);
    dup2(slave_, STDIN_FILENO);
    dup2(slave_, STDOUT_FILENO);
    far_end_ = std::thread([this] { Play(); });
  }
  ~FakeTerminal() {
    stop_ = true;
    if (far_end_.joinable()) far_end_.join();
    if (saved_out_ >= 0) {
      std::fflush(stdout);
      dup2(saved_in_, STDIN_FILENO);
      dup2(saved_out_, STDOUT_FILENO);
      close(saved_in_);
      close(saved_out_);
    }
    if (master_ >= 0) {
      close(master_);
      close(slave_);
    }
  }
  bool open() const { return far_end_.joinable(); }
  std::uint64_t typed() const { return typed_; }

 private:
  void Play() {
    char buffer[4096];
    int tick = 0;
    while (!stop_) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, 5) > 0 && read(master_, buffer, sizeof buffer) <= 0) return;
      // A letter a few times, then nothing for a second: the key is let go.
      if (++tick % 200 < 40 && tick % 4 == 0 && write(master_, "a", 1) == 1) ++typed_;
    }
  }

  int master_ = -1;
  int slave_ = -1;
  int saved_in_ = -1;
  int saved_out_ = -1;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> typed_{0};
  std::thread far_end_;
};

// The terminal backend's polls and presents, with letters typed, through a real line.
TEST(FrameLoop, TheTerminalWithKeysTypedAllocatesNothingPerFrame) {
  PageCounts counts;
  std::string error;
  int code = -1;
  std::uint64_t typed = 0;
  {
    // Standard output is the line while it lasts: what the test says, it says after.
    FakeTerminal terminal;
    if (!terminal.open()) {
      error = "no pseudo-terminal";
    } else {
      host::HostSettings settings;
      settings.pace_hz = 0;
      settings.term_mode = host::TermMode::k256;
      if (std::unique_ptr<host::Host> host = host::MakeTerminalHost(settings, error)) {
        intro::LoadProgram();
        platform::Boot({}, *host);
        CountPages(counts, 1, 3);
        code = platform::RunProgram(intro::RunIntro);
        intro::SetPageObserver(nullptr);
      }
    }
    typed = terminal.typed();
  }
  ASSERT_EQ(error, "");
  EXPECT_EQ(code, 0);
  EXPECT_EQ(counts.pages, 7) << "the cycle ran to its end";
  EXPECT_GT(typed, 0u);
  // The painter keeps a canvas for each size of changed area it meets: a size it has not met
  // yet allocates one, now and then; a frame allocates nothing.
  EXPECT_GT(counts.frames, 1000u);
  EXPECT_LE(counts.at_to - counts.at_from, counts.frames / 100)
      << "allocations from page 2 to page 3, in " << counts.frames << " frames";
}

// The window's polls and presents on SDL's dummy video driver (no keys: its events are SDL's).
TEST(FrameLoop, TheWindowAllocatesNothingPerFrame) {
  ASSERT_EQ(setenv("SDL_VIDEODRIVER", "dummy", 1), 0);
  host::HostSettings settings;
  settings.pace_hz = 0;
  std::string error;
  std::unique_ptr<host::Host> window = host::MakeWindowHost(settings, error);
  ASSERT_NE(window, nullptr) << error;
  intro::LoadProgram();
  platform::Boot({}, *window);
  PageCounts counts;
  CountPages(counts, 1, 3);
  EXPECT_EQ(platform::RunProgram(intro::RunIntro), 0);
  intro::SetPageObserver(nullptr);
  window.reset();
  EXPECT_EQ(counts.pages, 7) << "the cycle ran to its end";
  EXPECT_GT(counts.frames, 1000u);
  EXPECT_EQ(counts.at_to - counts.at_from, 0u)
      << "allocations from page 2 to page 3, in " << counts.frames << " frames";
}

// The counter itself counts: a run with the tests' usual kind of observer attached allocates
// for every entry it keeps.
TEST(FrameLoop, TheCounterSeesAnObserverThatKeepsEntries) {
  struct Keeper : platform::Observer {
    void Observe(const platform::LogEntry& entry) override { kept.push_back(entry); }
    std::vector<platform::LogEntry> kept;
  } keeper;
  host::HeadlessHost host(Keys());
  FrameCounts counts;
  CountFrames(host, counts);
  tools::BootHeadless(host);
  platform::SetObserver(&keeper);
  ASSERT_EQ(platform::RunProgram(intro::RunIntro), 0);
  platform::SetObserver(nullptr);
  EXPECT_GT(counts.at_last - counts.at_first, 0u);
}

}  // namespace
