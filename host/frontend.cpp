// The paced frame loop every showing host shares, over a backend's primitives.
#include "host/frontend.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <utility>

#include "host/std_streams.h"

namespace host {
namespace {

// How long start-up counts as start-up for the CPU figure.
constexpr double kStartupSeconds = 1.0;

}  // namespace

double ProcessCpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

FrontendOptions FrontendOptionsFor(const char* name, const HostSettings& settings) {
  FrontendOptions options;
  options.name = name;
  options.pace_hz = settings.pace_hz < 0 ? kVgaMode13hHz : settings.pace_hz;
  options.stats = settings.stats;
  return options;
}

void Backend::WriteOutput(std::string_view text) {
  WriteStandardOutput(text);
}

Frontend::Frontend(std::unique_ptr<Backend> backend, FrontendOptions options)
    : backend_(std::move(backend)),
      options_(options),
      pacer_(options.pace_hz),
      paused_(options.start_paused) {}

void Frontend::ModeSet(std::uint8_t mode) {
  showing_ = mode == platform::kMode13h;
  backend_->ShowDisplay(showing_);
  if (showing_) pacer_.Restart();
}

void Frontend::ShowFrame() {
  ++frames_;
  if (showing_ && (paused_ || backend_->Hidden())) StayPaused();
  const Nanoseconds show_at = pacer_.Ready(backend_->Now());
  // Events are looked at on every frame, shown or not: a quit comes as an event.
  Poll();
  // Once the user has asked to stop, the remaining frames go unseen and unpaced.
  if (showing_ && !keys_.quitting()) {
    WaitUntil(show_at);
    if (!keys_.quitting()) {
      const Frame frame{platform::DisplayMemory(), &platform::Dac(), frames_};
      if (backend_->Present(frame) == Presented::kShown) {
        const Nanoseconds shown = backend_->Now();
        pacer_.Shown(shown);
        if (options_.stats) NoteCpu(shown);
      } else {
        ++skipped_;
        pacer_.Skipped(backend_->Now());
      }
    }
  }
  Poll();
}

void Frontend::ProgramEnded(int exit_code) {
  showing_ = false;
  backend_->Ended(exit_code);
  if (options_.stats) std::fputs(StatsText().c_str(), stderr);
}

void Frontend::Poll() {
  const Nanoseconds now = backend_->Now();
  while (const std::optional<KeyEvent> event = backend_->PollEvent()) {
    switch (keys_.Handle(*event, now)) {
      case HostAction::kToggleFullscreen:
        backend_->ToggleFullscreen();
        break;
      case HostAction::kQuit:
        backend_->Quitting();
        break;
      case HostAction::kPause:
        paused_ = !paused_;
        break;
      case HostAction::kScreenshot:
        backend_->Screenshot(CurrentFrame());
        break;
      case HostAction::kSwitchLook:
        backend_->SwitchLook();
        break;
      case HostAction::kNone:
        break;
    }
    QueueBytes();
  }
  keys_.Tick(now);
  QueueBytes();
}

// Called at safe points alone: when the keyboard's queue is full, what it holds reaches the
// program now and makes room.
void Frontend::QueueBytes() {
  for (const std::uint8_t byte : keys_.bytes()) {
    if (!platform::QueueKeyboardByte(byte)) {
      platform::DeliverKeyboardBytes();
      platform::QueueKeyboardByte(byte);
    }
  }
  keys_.ClearBytes();
}

// Sleeps until `when`, looking at events now and then and handing the keyboard's bytes to the
// program: while the host waits, the program stands at a safe point (inside Flip). After the
// first frame the backend gets its turn at least once a frame, however late the frame is.
void Frontend::WaitUntil(Nanoseconds when) {
  bool slept = pacer_.shown() == 0;
  for (;;) {
    platform::DeliverKeyboardBytes();
    if (keys_.quitting()) return;
    const Nanoseconds now = backend_->Now();
    if (now >= when && slept) return;
    Nanoseconds wake = std::min(when, now + kLongestSleep);
    if (const auto repeat = keys_.NextRepeat()) wake = std::min(wake, std::max(*repeat, now));
    backend_->SleepUntil(wake);
    slept = true;
    Poll();
  }
}

Frame Frontend::CurrentFrame() const {
  return Frame{platform::DisplayMemory(), &platform::Dac(), frames_};
}

// The VGA clock stands while the user has paused it or nobody can see the display: the program
// waits here, inside Flip, and its keys wait in the keyboard's queue. A stop request ends the
// pause, so that the run can reach its end. The schedule then starts afresh: no frames are
// hurried out to catch up with the time that stood still.
void Frontend::StayPaused() {
  const Frame frame = CurrentFrame();
  backend_->Paused(true);
  while ((paused_ || backend_->Hidden()) && !keys_.quitting()) {
    // Nothing is drawn unless the display asks for it (exposed, resized, another look).
    backend_->Present(frame);
    backend_->SleepUntil(backend_->Now() + kLongestSleep);
    Poll();
  }
  paused_ = false;
  backend_->Paused(false);
  pacer_.Restart();
}

void Frontend::NoteCpu(Nanoseconds shown) {
  last_cpu_ = ProcessCpuSeconds();
  last_wall_ = shown;
  if (pacer_.shown() == 1) first_wall_ = shown;
  if (!past_startup_ &&
      std::chrono::duration<double>(shown - first_wall_).count() >= kStartupSeconds) {
    past_startup_ = true;
    startup_cpu_ = last_cpu_;
    startup_wall_ = shown;
  }
}

std::string Frontend::StatsText() const {
  const FrameStats s = pacer_.Stats();
  const char* name = options_.name;
  std::string text;
  char line[256];
  const auto add = [&](int length) {
    if (length > 0) text.append(line, std::min(static_cast<std::size_t>(length), sizeof line - 1));
  };
  const std::string described = backend_->Describe();
  if (!described.empty())
    add(std::snprintf(line, sizeof line, "%s: %s\n", name, described.c_str()));
  add(std::snprintf(line, sizeof line, "%s: frames shown %llu\n", name,
                    static_cast<unsigned long long>(s.frames)));
  if (skipped_ > 0) {
    add(std::snprintf(line, sizeof line, "%s: frames skipped %llu\n", name,
                      static_cast<unsigned long long>(skipped_)));
  }
  add(std::snprintf(line, sizeof line, "%s: mean frame period %.5f ms (schedule %.5f ms)\n", name,
                    s.mean_period_ms, pacer_.paced() ? 1e3 / pacer_.hz() : 0.0));
  add(std::snprintf(line, sizeof line, "%s: 99th-percentile deviation from the schedule %.3f ms\n",
                    name, s.p99_deviation_ms));
  if (pacer_.restarts() > 0) {
    add(std::snprintf(line, sizeof line, "%s: schedule started afresh after %llu stalls\n", name,
                      static_cast<unsigned long long>(pacer_.restarts())));
  }
  const double cpu_per_frame_ms =
      s.frames > 0 ? last_cpu_ * 1e3 / static_cast<double>(s.frames) : 0;
  add(std::snprintf(line, sizeof line, "%s: process CPU %.3f ms per frame", name,
                    cpu_per_frame_ms));
  if (past_startup_ && last_wall_ > startup_wall_) {
    const double wall = std::chrono::duration<double>(last_wall_ - startup_wall_).count();
    add(std::snprintf(line, sizeof line, "; %.2f%% of a core after start-up (%.1f s)",
                      100.0 * (last_cpu_ - startup_cpu_) / wall, wall));
  }
  text += '\n';
  return text;
}

}  // namespace host
