// Temporary: the pieces other modules bring (the shared front end, the tty and the input
// decoder), in their smallest form, until those modules land.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "host/key_state.h"
#include "host/pacer.h"
#include "platform/pc.h"

namespace host {

struct Frame {
  const std::uint8_t* pixels = nullptr;
  const platform::DacTable* dac = nullptr;
  std::uint64_t number = 0;
};

enum class Presented : std::uint8_t { kShown, kSkipped };

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Nanoseconds Now() = 0;
  virtual void SleepUntil(Nanoseconds when) = 0;
  virtual std::optional<KeyEvent> PollEvent() = 0;
  virtual bool OpenDisplay() = 0;
  virtual void ShowDisplay(bool /*on*/) {}
  virtual Presented Present(const Frame& frame) = 0;
  virtual void ToggleFullscreen() {}
  virtual void Quitting() {}
  virtual void Ended(int /*exit_code*/) {}
  virtual std::string Describe() const { return {}; }
};

struct FrontendOptions {
  const char* name = "window";
  double pace_hz = kVgaMode13hHz;
  bool stats = false;
};

class Frontend : public Host {
 public:
  Frontend(std::unique_ptr<Backend> backend, FrontendOptions options);
  bool HasDisplay() override { return backend_->OpenDisplay(); }
  void ModeSet(std::uint8_t mode) override;
  void FrameWritten() override;
  void ProgramEnded(int exit_code) override;

 private:
  void Poll();
  std::unique_ptr<Backend> backend_;
  FrontendOptions options_;
  Pacer pacer_;
  KeyState keys_;
  std::uint64_t skipped_ = 0;
};

}  // namespace host

namespace host::term {

struct TtySize {
  int columns = 80;
  int rows = 25;
  int cell_width = 0;  // pixels; 0 unknown
  int cell_height = 0;
};

// Raw mode, alternate screen, hidden cursor; all given back by Leave (and at exit).
bool EnterTty(int in_fd, int out_fd);
void LeaveTty();
TtySize QueryTtySize();
bool TakeResized();
bool TakeQuitSignal();

// Input bytes to key events: a bare ESC is Escape going down; it goes up when its repeats stop.
class InputDecoder {
 public:
  void Feed(const std::uint8_t* bytes, std::size_t count, Nanoseconds now);
  void Tick(Nanoseconds now);
  std::optional<KeyEvent> Next();
  std::optional<Nanoseconds> NextDeadline() const;

 private:
  std::vector<KeyEvent> events_;
  bool escape_down_ = false;
  Nanoseconds escape_seen_{};
};

}  // namespace host::term
