// libFuzzer target: arbitrary bytes as a caller's telnet line, read in two pieces cut where the
// first byte says, through the telnet layer into the key decoder, with the window sizes the
// caller reports through the terminal host's clamp.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "host/term/input.h"
#include "host/term/size.h"
#include "host/term/telnet.h"

namespace {

using host::term::Telnet;

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cut = std::min<std::size_t>(data[0], size - 1);
  const std::span<const std::uint8_t> wire(data + 1, size - 1);
  Telnet telnet;
  telnet.Open();
  Check(telnet.TakeReplies().size() == 12);  // WILL ECHO, WILL SGA, DO NAWS, DO TTYPE
  host::term::InputDecoder decoder;
  std::vector<host::KeyEvent> events;
  host::Nanoseconds now{1'000'000'000};
  std::string received;
  for (const auto piece : {wire.first(cut), wire.subspan(cut)}) {
    std::string bytes;
    telnet.Receive(piece, bytes);
    // Bounded whatever comes: the answers and the terminal's bytes of one read.
    Check(bytes.size() <= Telnet::kMostData);
    Check(telnet.TakeReplies().size() <= Telnet::kMostReplies);
    if (const auto naws = telnet.TakeWindowSize()) {
      Check(naws->cols > 0 && naws->rows > 0 && naws->cols <= 65535 && naws->rows <= 65535);
      const host::term::TermSize clamped = host::term::ClampTermSize({naws->cols, naws->rows});
      Check(clamped.cols >= 1 && clamped.rows >= 1 && clamped.cols <= host::term::kLargestSide &&
            clamped.rows <= host::term::kLargestSide);
    }
    decoder.Feed(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), now);
    decoder.Poll(now, events);
    now += std::chrono::milliseconds(5);
    received += bytes;
  }
  decoder.Poll(now + std::chrono::seconds(10), events);
  // What the door sends comes back the same through a telnet reader: 0xFF is escaped.
  Telnet sender;
  Telnet reader;
  std::string wire_out;
  sender.Encode(std::string_view(reinterpret_cast<const char*>(wire.data()), wire.size()),
                wire_out);
  std::string back;
  reader.Receive(std::span(reinterpret_cast<const std::uint8_t*>(wire_out.data()), wire_out.size()),
                 back);
  Check(back.size() == std::min(wire.size(), Telnet::kMostData));
  Check(std::equal(back.begin(), back.end(), wire.begin(),
                   [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
  return 0;
}
