// zorvex-record: the intro recorded frame for frame, headless and faster than real time, as an
// animated GIF, an MP4 or WebM video made by ffmpeg, one PNG a frame, or raw RGB24 frames.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "host/std_streams.h"
#include "tools/record/options.h"
#include "tools/record/progress.h"
#include "tools/record/recorder.h"
#include "tools/record/stop_signal.h"

namespace {

int Fail(const std::string& text, int code) {
  std::fprintf(stderr, "zorvex-record: %s\n", text.c_str());
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  host::OpenClosedStandardStreams();
  const record::CommandLine command = record::ParseCommandLine(argc, argv);
  if (!command.run) {
    if (command.exit_code != 0) return Fail(command.message, command.exit_code);
    // The help or the version is all this run gives: it must reach standard output.
    if (std::fputs(command.message.c_str(), stdout) < 0 || std::fflush(stdout) != 0) {
      return Fail(std::string("cannot write to standard output: ") + std::strerror(errno), 1);
    }
    return 0;
  }
  const record::RecordOptions& options = command.options;
  const std::uint64_t last_frame = record::LastFrame(options);
  // From here a signal ends the recording with a message and leaves nothing (ffmpeg included).
  record::CatchStopSignals();
  std::string error;
  auto output = record::OpenOutput(options, last_frame, error);
  if (!output) return Fail(error, 2);
  if (options.format == record::Format::kGif && options.fps == 70) {
    std::fprintf(stderr,
                 "zorvex-record: warning: --fps 70 needs delays of 1 and 2 hundredths; browsers "
                 "show those as 10, so they will play this GIF slower than the VGA did\n");
  }

  const std::uint64_t passes = output->WantsPrepass() ? 2 : 1;
  record::Progress progress(last_frame * passes, isatty(STDERR_FILENO) != 0);
  try {
    if (passes == 2) {
      record::RunIntroFrames(last_frame, [&](std::uint64_t frame, const std::uint8_t* display,
                                             const platform::DacTable& dac) {
        record::ThrowIfStopped();
        output->Prepass(frame, display, dac);
        progress.Update(frame);
      });
    }
    const std::uint64_t shown = record::RunIntroFrames(
        last_frame,
        [&](std::uint64_t frame, const std::uint8_t* display, const platform::DacTable& dac) {
          record::ThrowIfStopped();
          output->Frame(frame, display, dac);
          progress.Update(last_frame * (passes - 1) + frame);
        });
    if (shown != last_frame) {
      throw std::runtime_error("the intro ended after " + std::to_string(shown) +
                               " frames, before frame " + std::to_string(last_frame));
    }
    record::ThrowIfStopped();
    output->Finish();
  } catch (const std::exception& e) {
    progress.Clear();
    output.reset();  // stops ffmpeg and drops an unfinished file
    // A write that a signal broke off is told as the signal.
    const int signal = record::StopSignal();
    return Fail(signal != 0 ? record::StopMessage(signal) : e.what(), 1);
  }
  progress.Clear();
  if (isatty(STDERR_FILENO)) {
    const std::string summary = output->Summary();
    if (!summary.empty()) std::fprintf(stderr, "zorvex-record: %s\n", summary.c_str());
  }
  return 0;
}
