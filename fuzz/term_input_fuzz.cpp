// libFuzzer target: arbitrary bytes from a terminal (or a caller) into the key decoder, cut
// into reads of the sizes and at the times the input itself says, polled as the host polls.
// Every event is a key the keyboard has, the queue and the answers stay bounded, and time
// never runs backwards for the deadlines.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "host/term/input.h"

namespace {

// Far beyond what the decoder may keep waiting between two polls.
constexpr std::size_t kTooManyEvents = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  using host::KeyEvent;
  using host::Nanoseconds;
  host::term::InputDecoder decoder;
  decoder.SetKittyProtocol((data[0] & 1) != 0);
  const bool poll_each_read = (data[0] & 2) != 0;
  std::span<const std::uint8_t> rest(data + 1, size - 1);
  Nanoseconds now{};
  std::vector<KeyEvent> events;
  auto poll = [&] {
    events.clear();
    decoder.Poll(now, events);
    if (events.size() > kTooManyEvents) __builtin_trap();
    for (const KeyEvent& e : events) {
      if ((e.kind == KeyEvent::Kind::kDown || e.kind == KeyEvent::Kind::kUp) &&
          (e.usage <= 0 || e.usage > 0xFF)) {
        __builtin_trap();
      }
    }
    const auto answers = decoder.TakeAnswers();
    if (answers.size() > 3) __builtin_trap();
    for (const auto& a : answers) {
      const std::size_t want = a.kind == host::term::TerminalAnswer::Kind::kCursorPosition ? 2
                               : a.kind == host::term::TerminalAnswer::Kind::kKittyFlags   ? 1
                                                                                           : 0;
      if (want != 0 && a.values.size() != want) __builtin_trap();
    }
    // What is due has been settled: the next deadline is still to come.
    if (const auto deadline = decoder.NextDeadline(); deadline && *deadline <= now) {
      __builtin_trap();
    }
  };
  while (!rest.empty()) {
    // A read: its length and the time since the last one (0..255 ms) come first.
    const std::size_t length = rest[0];
    const auto gap = rest.size() > 1 ? rest[1] : 0;
    rest = rest.subspan(std::min<std::size_t>(2, rest.size()));
    const std::size_t n = std::min(length, rest.size());
    now += std::chrono::milliseconds(gap);
    decoder.Feed(rest.first(n), now);
    rest = rest.subspan(n);
    if (poll_each_read) poll();
  }
  // Every deadline waited out: nothing stays pending for ever.
  poll();
  for (int i = 0; i < 1000; ++i) {
    const auto deadline = decoder.NextDeadline();
    if (!deadline) break;
    now = *deadline;
    poll();
  }
  if (decoder.NextDeadline()) __builtin_trap();
  return 0;
}
