// The recorder's stop signals: a flag and a self-pipe written by the handler.
#include "tools/record/stop_signal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace record {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Holds the first stop signal only. Later signals still write to the pipe but leave this value
// unchanged.
volatile std::sig_atomic_t stop_signal = 0;
int stop_read = -1;
int stop_write = -1;

void OnStopSignal(int number) {
  // errno is restored because the handler's write can change it under the interrupted code.
  const int saved = errno;
  if (stop_signal == 0) stop_signal = number;
  const char byte = 1;
  // If the pipe could not be made, stop_write is -1 and this write just fails.
  [[maybe_unused]] const ssize_t ignored = write(stop_write, &byte, 1);  // full: already readable
  errno = saved;
}

}  // namespace

void CatchStopSignals() {
  // The pipe is made once; a later call only installs the handlers again.
  if (stop_read < 0) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
      stop_read = ends[0];
      stop_write = ends[1];
    }
  }
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  // Every stop signal is blocked while the handler runs, so one handler never interrupts another.
  for (const int number : kStopSignals) sigaddset(&action.sa_mask, number);
  action.sa_flags = 0;  // no SA_RESTART: a blocked write or wait returns EINTR
  for (const int number : kStopSignals) sigaction(number, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

int StopSignal() {
  return stop_signal;
}

int StopSignalFd() {
  return stop_read;
}

std::string StopMessage(int signal) {
  const char* name = signal == SIGINT    ? "SIGINT"
                     : signal == SIGTERM ? "SIGTERM"
                     : signal == SIGHUP  ? "SIGHUP"
                     : signal == SIGQUIT ? "SIGQUIT"
                                         : nullptr;
  // Signals other than the four caught are named by their number.
  return std::string("stopped by ") + (name ? name : "signal " + std::to_string(signal)) +
         "; nothing kept";
}

}  // namespace record
