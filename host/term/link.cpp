// Non-blocking writes under a token bucket.
#include "host/term/link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <thread>

namespace host::term {
namespace {

// The bucket holds this long's worth of bytes: bursts stay short, writes stay few.
constexpr double kBucketSeconds = 0.02;
// A socket's send buffer, asked for (the kernel doubles it for its bookkeeping): a reader who
// stalls finds only a frame or so waiting for it, not seconds of old ones, because frames the
// line cannot take are skipped here rather than queued in the kernel. Still enough for a
// whole 80x25 frame in flight at 150 ms round trips.
constexpr int kSocketSendBuffer = 16384;

}  // namespace

Link::Link(int fd, long baud) : fd_(fd), write_fd_(fd) {
  struct stat st {};
  socket_ = fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
  if (socket_) {
    // Set even when it reads as small: a TCP socket's buffer otherwise grows on its own.
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSocketSendBuffer, sizeof kSocketSendBuffer);
  } else {
    // O_NONBLOCK belongs to the open file, which the shell shares between standard input,
    // output and error: a descriptor of our own keeps it from them.
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const int own = open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (own >= 0) {
      write_fd_ = own;
      own_fd_ = true;
    } else {
      restore_flags_ = fcntl(fd, F_GETFL);
      if (restore_flags_ >= 0) fcntl(fd, F_SETFL, restore_flags_ | O_NONBLOCK);
    }
  }
  if (baud > 0) {
    bytes_per_ns_ = static_cast<double>(baud) / 10.0 / 1e9;
    capacity_ = std::max(1.0, static_cast<double>(baud) / 10.0 * kBucketSeconds);
    tokens_ = capacity_;
  }
}

Link::~Link() {
  if (own_fd_) close(write_fd_);
  if (restore_flags_ >= 0) fcntl(fd_, F_SETFL, restore_flags_);
}

long Link::Write(const char* bytes, std::size_t count) {
  if (socket_) return send(fd_, bytes, count, MSG_DONTWAIT | MSG_NOSIGNAL);
  return write(write_fd_, bytes, count);
}

void Link::Refill(Nanoseconds now) {
  if (bytes_per_ns_ <= 0) return;
  if (refilled_.count() == 0) refilled_ = now;
  tokens_ =
      std::min(capacity_, tokens_ + static_cast<double>((now - refilled_).count()) * bytes_per_ns_);
  refilled_ = now;
}

void Link::Send(std::string_view bytes, Nanoseconds now) {
  if (Idle()) {
    pending_.clear();
    at_ = 0;
  }
  pending_.append(bytes);
  Pump(now);
}

bool Link::Pump(Nanoseconds now) {
  starved_ = false;
  while (!gone_ && !Idle()) {
    std::size_t count = pending_.size() - at_;
    if (bytes_per_ns_ > 0) {
      Refill(now);
      const auto allowed = static_cast<std::size_t>(tokens_);
      if (allowed == 0) {
        starved_ = true;
        break;
      }
      count = std::min(count, allowed);
    }
    const long n = Write(pending_.data() + at_, count);
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) break;
      gone_ = true;
      error_ = errno;
      break;
    }
    at_ += static_cast<std::size_t>(n);
    written_ += static_cast<std::uint64_t>(n);
    if (bytes_per_ns_ > 0) tokens_ -= static_cast<double>(n);
    if (static_cast<std::size_t>(n) < count) break;
  }
  if (Idle()) {
    pending_.clear();
    at_ = 0;
  }
  return !gone_;
}

std::optional<Nanoseconds> Link::NextTokens() const {
  if (!starved_ || bytes_per_ns_ <= 0) return std::nullopt;
  const double missing = 1.0 - tokens_;
  return refilled_ + Nanoseconds(static_cast<std::int64_t>(missing / bytes_per_ns_) + 1);
}

bool Link::Drain(Nanoseconds deadline) {
  for (Nanoseconds t = SteadyNow(); Pump(t) && !Idle(); t = SteadyNow()) {
    if (t >= deadline) return false;
    Nanoseconds wake = deadline;
    if (const auto tokens = NextTokens()) wake = std::min(wake, *tokens);
    if (wants_writable()) {
      pollfd p{write_fd_, POLLOUT, 0};
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - t).count();
      poll(&p, 1, static_cast<int>(std::max<std::int64_t>(1, ms)));
    } else {
      std::this_thread::sleep_for(wake - t);
    }
  }
  return Idle();
}

}  // namespace host::term
