// The telnet protocol on a BBS caller's line (a socket handed over by the board, or a raw
// connection from inetd): the caller's telnet commands are taken out of what is read, so that
// only the terminal's own bytes reach the key decoder, and what is written is escaped. The
// protocol itself is libtelnet's; what this program agrees to is decided here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace host::term {

// The window size a telnet client reports (NAWS), in cells.
struct NawsSize {
  int cols = 0;
  int rows = 0;
  bool operator==(const NawsSize&) const = default;
};

class Telnet {
 public:
  Telnet();
  ~Telnet();
  Telnet(const Telnet&) = delete;
  Telnet& operator=(const Telnet&) = delete;

  // The server's opening: WILL ECHO and WILL SGA (the client leaves line mode and local echo,
  // so that a key arrives when it is pressed), DO NAWS (the window size) and DO TERMINAL-TYPE
  // (what the caller's terminal is). Queued as replies.
  void Open();
  // Bytes read from the line: the terminal's own bytes are appended to `data`; commands are
  // answered (queued as replies). IAC IAC is a data 0xFF; IAC IP becomes the Ctrl+C byte the
  // key decoder already takes as an interrupt.
  void Receive(std::span<const std::uint8_t> wire, std::string& data);
  // The bytes that carry `data` on the line (0xFF doubled), appended to `wire`.
  void Encode(std::string_view data, std::string& wire);
  // What waits to be written for the protocol (negotiation and answers), taken. At most
  // kMostReplies wait: a caller who floods us with requests and reads nothing makes us drop
  // answers, never grow.
  std::string TakeReplies();
  static constexpr std::size_t kMostReplies = 4096;
  // At most this many of the terminal's bytes come out of one Receive (a compressed stream,
  // which libtelnet inflates on the caller's request, cannot make more).
  static constexpr std::size_t kMostData = 65536;
  // The newest window size the client reported since the last call, if any.
  std::optional<NawsSize> TakeWindowSize();
  // The terminal type the client named (TERMINAL-TYPE), once, if it did: printable ASCII of at
  // most kLongestTerminalType characters; any other answer is not taken.
  std::optional<std::string> TakeTerminalType();
  static constexpr std::size_t kLongestTerminalType = 40;

  // The connection's state, kept out of this header with libtelnet's.
  struct State;

 private:
  State* state_;
};

}  // namespace host::term
