// The headless backend of the front end: no display, frames to a handler, the program's output
// to a handler, keyboard bytes from a script keyed by frame number; unpaced unless a pace is
// asked for. The recorder, the tests, the benchmarks and the fuzzer run the intro on it, through
// the same front end as the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/frontend.h"
#include "host/key_script.h"

namespace host {

class HeadlessBackend : public Backend {
 public:
  using FrameHandler = std::function<void(const Frame& frame)>;
  using OutputHandler = std::function<void(std::string_view text)>;

  HeadlessBackend(std::vector<ScriptedKey> keys, bool paced);

  void SetFrameHandler(FrameHandler handler) { frame_handler_ = std::move(handler); }
  void SetOutputHandler(OutputHandler handler) { output_handler_ = std::move(handler); }
  void HoldEscapeFrom(std::uint64_t frame);

  // Paced, the steady clock; unpaced, a clock that stands still (every frame is due at once).
  Nanoseconds Now() override;
  void SleepUntil(Nanoseconds when) override;
  // The scripted bytes whose frame has been written, one event each.
  std::optional<KeyEvent> PollEvent() override;
  bool OpenDisplay() override { return true; }
  Presented Present(const Frame& frame) override;
  void WriteOutput(std::string_view text) override;

 private:
  std::vector<ScriptedKey> keys_;
  std::size_t next_key_ = 0;
  bool paced_;
  FrameHandler frame_handler_;
  OutputHandler output_handler_;
};

// The front end over a headless backend, with the backend's handlers and script at hand.
class HeadlessHost : public Frontend {
 public:
  explicit HeadlessHost(std::vector<ScriptedKey> keys = {}, double pace_hz = 0);

  // Each frame shown, as the front end presents it.
  void SetFrameHandler(HeadlessBackend::FrameHandler handler);
  // The program's standard output; without a handler it goes nowhere.
  void SetOutputHandler(HeadlessBackend::OutputHandler handler);
  // Escape goes down once this many frames have been written, and stays down.
  void HoldEscapeFrom(std::uint64_t frame);

 private:
  HeadlessBackend& headless() { return static_cast<HeadlessBackend&>(backend()); }
};

}  // namespace host
