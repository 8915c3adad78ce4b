// Ending a recording on a signal: Ctrl+C (SIGINT), SIGTERM, a closed terminal (SIGHUP) and
// Ctrl+\ (SIGQUIT) are caught, noted and never restart the call they interrupt, and they make a
// pipe readable, so that a wait on ffmpeg (poll) ends at once whatever ffmpeg is doing.
#pragma once

#include <stdexcept>
#include <string>

namespace record {

// Installs the handlers; a closed pipe (SIGPIPE) and a file-size limit (SIGXFSZ) become write
// errors with a message instead of ending the program.
void CatchStopSignals();
// The stop signal that arrived, or 0.
int StopSignal();
// Readable once a stop signal has arrived (-1 before CatchStopSignals).
int StopSignalFd();
// "stopped by SIGINT; nothing kept".
std::string StopMessage(int signal);

// Thrown where a stop signal ends the work.
class Stopped : public std::runtime_error {
 public:
  explicit Stopped(int signal) : std::runtime_error(StopMessage(signal)) {}
};

// Throws Stopped when a stop signal has arrived.
inline void ThrowIfStopped() {
  if (const int signal = StopSignal(); signal != 0) throw Stopped(signal);
}

}  // namespace record
