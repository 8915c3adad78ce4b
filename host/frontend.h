// The front end every host that shows frames shares: it waits for each frame's due time on the
// VGA clock, turns the backend's input into keyboard bytes by the key-state rules, has the frame
// presented, starts the schedule afresh after a stall, ends the run by the intro's own path
// (Escape held) when the user asks, and reports the frame figures (ZORVEX_STATS).
//
// Writing a backend (a window, a page, a terminal, the headless one) means writing its
// primitives alone:
//  - Now and SleepUntil: its clock and its way to wait (SleepUntil may return early; it is
//    called at least once a frame after the first, so a page can give the browser its turn).
//  - PollEvent: its input as host::KeyEvent, one at a time, until it has none. Closing the
//    display, SIGINT or SIGTERM is a KeyEvent kQuit; so is a picture that cannot be shown any
//    more (say why on standard error first).
//  - OpenDisplay: the VGA probe; ShowDisplay: mode 13h entered (true) or left (false).
//  - Present: show the frame (display memory and the DAC). host::Scaler gives the rectangles
//    that changed since the frame it last drew. A backend that cannot keep up (a slow terminal)
//    answers kSkipped without drawing: the schedule holds and the next frame shows all changes.
//  - ToggleFullscreen (Alt+Enter) and Quitting (the rest of the run goes unseen) where it has
//    them; Ended when the program is over; Describe for the first line of the stats.
//  - WriteOutput: where the program's standard output goes while it plays (by default this
//    process's standard output).
//  - Screenshot (Ctrl+F5) and SwitchLook (Ctrl+F6) where it has them; Paused to say so;
//    Hidden while nobody can see it (the front end then pauses as for the Pause key).
// Pause (Alt+Pause or Pause) stops the VGA clock: the program waits inside Flip, the picture
// stands (Present is called with the same frame now and then, for a display that asks to be
// drawn again), and the schedule starts afresh when it goes on.
// The keyboard's bytes are handed to the program at safe points only (the program stands inside
// Flip); when more come at once than its queue holds, those queued are delivered first, so that
// no byte is lost. The front end owns the backend; make one with
// std::make_unique<Frontend>(backend, options).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/host.h"
#include "host/key_state.h"
#include "host/pacer.h"
#include "host/settings.h"
#include "platform/pc.h"

namespace host {

// The CPU time the whole process has used, in seconds (for the stats).
double ProcessCpuSeconds();

// One frame as the program left it: mode-13h display memory and the DAC (6-bit components).
struct Frame {
  const std::uint8_t* pixels = nullptr;  // 320 x 200 palette indices, top row first
  const platform::DacTable* dac = nullptr;
  std::uint64_t number = 0;  // frames written so far, 1 the first
};

enum class Presented : std::uint8_t {
  kShown,    // on screen now
  kSkipped,  // not drawn (the display is still busy with an earlier one)
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The backend's monotonic clock.
  virtual Nanoseconds Now() = 0;
  // Sleeps until `when` at the latest (gives the system its turn); may return earlier.
  virtual void SleepUntil(Nanoseconds when) = 0;
  // The next input event waiting, if any.
  virtual std::optional<KeyEvent> PollEvent() = 0;

  // Whether a display can be had: the answer behind the VGA probe. May open it (hidden).
  virtual bool OpenDisplay() = 0;
  // Mode 13h was entered (show the display) or left (close it).
  virtual void ShowDisplay(bool /*on*/) {}
  virtual Presented Present(const Frame& frame) = 0;

  virtual void ToggleFullscreen() {}
  // Keeps this frame as a picture where the backend keeps pictures, and says where.
  virtual void Screenshot(const Frame& /*frame*/) {}
  // The other look: sharp pixels or the CRT's glass, where the backend has both.
  virtual void SwitchLook() {}
  // The VGA clock stopped (true) or goes on again (false).
  virtual void Paused(bool /*on*/) {}
  // Nobody can see the display now (a hidden page): the clock stands until this is false.
  virtual bool Hidden() { return false; }
  // The user asked to stop: the program still runs to its own end, unseen and unpaced.
  virtual void Quitting() {}
  // The program has ended with this code.
  virtual void Ended(int /*exit_code*/) {}
  // How the picture reaches the user, for the stats: e.g. "surface, 960x720, video driver x11".
  virtual std::string Describe() const { return {}; }
  // The program wrote to its standard output.
  virtual void WriteOutput(std::string_view text);
};

struct FrontendOptions {
  const char* name = "window";     // the stats lines start with it
  double pace_hz = kVgaMode13hHz;  // 0: unpaced
  bool stats = false;              // the frame figures on standard error at the end
  bool start_paused = false;       // the clock stands at the first frame until Pause
};

// A native host's options from the settings: the VGA's pace unless ZORVEX_PACE gives another,
// and the figures when ZORVEX_STATS asks for them.
FrontendOptions FrontendOptionsFor(const char* name, const HostSettings& settings);

class Frontend : public Host {
 public:
  // The longest the front end sleeps without looking at the backend's events (slow paces,
  // typematic repeats).
  static constexpr Nanoseconds kLongestSleep = std::chrono::milliseconds(50);

  Frontend(std::unique_ptr<Backend> backend, FrontendOptions options);

  bool OpenDisplay() override { return backend_->OpenDisplay(); }
  void ModeSet(std::uint8_t mode) override;
  void ShowFrame() override;
  void WriteOutput(std::string_view text) override { backend_->WriteOutput(text); }
  void ProgramEnded(int exit_code) override;

  // Frames written so far (shown or not), 1 the first.
  std::uint64_t frames() const { return frames_; }
  const Pacer& pacer() const { return pacer_; }
  const KeyState& keys() const { return keys_; }
  std::uint64_t skipped() const { return skipped_; }
  bool paused() const { return paused_; }
  // The stats as printed at the end.
  std::string StatsText() const;

 protected:
  Backend& backend() { return *backend_; }

 private:
  void Poll();
  void QueueBytes();
  void WaitUntil(Nanoseconds when);
  void NoteCpu(Nanoseconds shown);
  void StayPaused();
  Frame CurrentFrame() const;

  std::unique_ptr<Backend> backend_;
  FrontendOptions options_;
  Pacer pacer_;
  KeyState keys_;
  bool showing_ = false;
  bool paused_ = false;  // by the user (Pause)
  std::uint64_t frames_ = 0;
  std::uint64_t skipped_ = 0;

  // Process CPU time at the last frame shown, and after start-up, for the stats.
  double last_cpu_ = 0;
  double startup_cpu_ = 0;
  Nanoseconds first_wall_{};
  Nanoseconds last_wall_{};
  Nanoseconds startup_wall_{};
  bool past_startup_ = false;
};

}  // namespace host
