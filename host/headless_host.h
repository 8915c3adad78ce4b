// A host with no window: frames go to an optional sink, keyboard bytes come from a script
// keyed by frame number, and nothing waits unless a pace is asked for (on the shared VGA
// schedule).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/pacer.h"

namespace host {

struct ScriptedKey {
  std::uint64_t frame;  // delivered once this many frames have been shown (0 and 1: the first)
  std::uint8_t byte;    // a set-1 byte as the keyboard sends it
};

// "FRAME:HEX[ HEX...]" items separated by commas, e.g. "0:01" (Escape down from the first
// frame) or "300:01,302:81". Gives an error text for anything it cannot read.
bool ParseKeyScript(std::string_view text, std::vector<ScriptedKey>& keys, std::string& error);

class HeadlessHost : public Host {
 public:
  using FrameSink = std::function<void(std::uint64_t frame)>;

  explicit HeadlessHost(std::vector<ScriptedKey> keys = {}, double pace_hz = 0);

  void SetFrameSink(FrameSink sink) { sink_ = std::move(sink); }
  // Escape goes down once this many frames have been shown, and stays down.
  void HoldEscapeFrom(std::uint64_t frame);
  std::uint64_t frames() const { return frames_; }

  bool HasDisplay() override { return true; }
  void FrameWritten() override;

 private:
  std::vector<ScriptedKey> keys_;
  std::size_t next_key_ = 0;
  std::uint64_t frames_ = 0;
  Pacer pacer_;  // paces only when asked to
  FrameSink sink_;
};

}  // namespace host
