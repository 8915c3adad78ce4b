// The headless backend: scripted keys by frame number, frames and output to handlers, optional
// pacing.
#include "host/headless_host.h"
#include "host/steady_clock.h"

#include <algorithm>

#include "platform/pc.h"

namespace host {

HeadlessBackend::HeadlessBackend(std::vector<ScriptedKey> keys, bool paced)
    : keys_(std::move(keys)), paced_(paced) {}

void HeadlessBackend::HoldEscapeFrom(std::uint64_t frame) {
  // The byte is appended and only the undelivered tail is sorted: delivered keys stay before
  // `next_key_`, and the stable sort keeps the Escape after bytes already scripted for the same
  // frame.
  keys_.push_back({frame, 0x01});
  std::stable_sort(keys_.begin() + static_cast<std::ptrdiff_t>(next_key_), keys_.end(),
                   [](const ScriptedKey& a, const ScriptedKey& b) { return a.frame < b.frame; });
}

Nanoseconds HeadlessBackend::Now() {
  // Unpaced, the clock always reads 0 and SleepUntil does nothing, so no wait in the front end
  // ever sleeps.
  return paced_ ? SteadyNow() : Nanoseconds(0);
}

void HeadlessBackend::SleepUntil(Nanoseconds when) {
  if (paced_) SleepUntilSteady(when);
}

std::optional<KeyEvent> HeadlessBackend::PollEvent() {
  // The keys are in frame order, so the first one not yet due ends the batch; one byte per call,
  // and the front end's Poll calls again until this gives nothing.
  if (next_key_ == keys_.size() || keys_[next_key_].frame > platform::FramesWritten()) {
    return std::nullopt;
  }
  KeyEvent event;
  event.kind = KeyEvent::Kind::kByte;
  event.byte = keys_[next_key_++].byte;
  return event;
}

Presented HeadlessBackend::Present(const Frame& frame) {
  // Headless presenting never skips, so no frame is counted as skipped.
  if (frame_handler_) frame_handler_(frame);
  return Presented::kShown;
}

void HeadlessBackend::WriteOutput(std::string_view text) {
  if (output_handler_) output_handler_(text);
}

// A pace of zero or less makes both the front end and the backend unpaced; the stats stay off.
HeadlessHost::HeadlessHost(std::vector<ScriptedKey> keys, double pace_hz)
    : Frontend(std::make_unique<HeadlessBackend>(std::move(keys), pace_hz > 0),
               FrontendOptions{"headless", pace_hz > 0 ? pace_hz : 0, false}) {}

void HeadlessHost::SetFrameHandler(HeadlessBackend::FrameHandler handler) {
  // The constructor made the backend a HeadlessBackend, which is what makes the downcast in
  // headless() hold.
  headless().SetFrameHandler(std::move(handler));
}

void HeadlessHost::SetOutputHandler(HeadlessBackend::OutputHandler handler) {
  headless().SetOutputHandler(std::move(handler));
}

void HeadlessHost::HoldEscapeFrom(std::uint64_t frame) {
  headless().HoldEscapeFrom(frame);
}

}  // namespace host
