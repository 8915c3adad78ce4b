// The line to the terminal: bytes go out without ever blocking the intro's clock, at most
// ZORVEX_BAUD bits a second (a token bucket, 10 bits a byte, as a modem's start and stop bits
// make it), and a frame is only given when the last one has gone out whole.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "host/steady_clock.h"

namespace host::term {

class Link {
 public:
  // Writes to `fd` (a terminal, pipe or socket) without blocking it for anyone else; `baud`
  // bits a second at most, 0 for as fast as the line takes them.
  Link(int fd, long baud);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Everything given has been written.
  bool Idle() const { return at_ == pending_.size(); }
  // Queues bytes behind any still pending and writes what the line takes now.
  void Send(std::string_view bytes, Nanoseconds now);
  // Writes what the line takes now. False once the other end is gone.
  bool Pump(Nanoseconds now);
  // Waits (up to `deadline`) until all is written; false if the deadline came first.
  bool Drain(Nanoseconds deadline);

  // What Pump waits for: the descriptor to take bytes (wants_writable) or, under a baud
  // limit, the bucket to refill (the time it will have a byte again).
  bool wants_writable() const { return !Idle() && !starved_; }
  std::optional<Nanoseconds> NextTokens() const;
  int fd() const { return write_fd_; }
  bool gone() const { return gone_; }
  int error() const { return error_; }
  std::uint64_t bytes_written() const { return written_; }

 private:
  long Write(const char* bytes, std::size_t count);
  void Refill(Nanoseconds now);

  int fd_;
  int write_fd_;  // fd_, or a non-blocking descriptor of its own for the same file
  bool own_fd_ = false;
  bool socket_ = false;
  int restore_flags_ = -1;   // fd_'s flags to give back, when they had to change
  double bytes_per_ns_ = 0;  // 0: no limit
  double tokens_ = 0;
  double capacity_ = 0;
  Nanoseconds refilled_{};
  bool starved_ = false;  // waiting for tokens, not for the descriptor
  std::string pending_;
  std::size_t at_ = 0;
  bool gone_ = false;
  int error_ = 0;
  std::uint64_t written_ = 0;
};

}  // namespace host::term
