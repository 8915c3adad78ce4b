// zorvex-record: the intro recorded frame for frame, headless and faster than real time, as an
// animated GIF, an MP4 or WebM video made by ffmpeg, one PNG a frame, or raw RGB24 frames.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <stdexcept>

#include "host/std_streams.h"
#include "tools/record/options.h"
#include "tools/record/progress.h"
#include "tools/record/recorder.h"

namespace {

volatile std::sig_atomic_t stop_signal = 0;

void OnStopSignal(int number) {
  stop_signal = number;
}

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
    std::fputs(command.message.c_str(), stdout);
    return 0;
  }
  const record::RecordOptions& options = command.options;
  const std::uint64_t last_frame = record::LastFrame(options);
  std::string error;
  auto output = record::OpenOutput(options, last_frame, error);
  if (!output) return Fail(error, 2);
  if (options.format == record::Format::kGif && options.fps == 70) {
    std::fprintf(stderr,
                 "zorvex-record: warning: --fps 70 needs delays of 1 and 2 hundredths; browsers "
                 "show those as 10, so they will play this GIF slower than the VGA did\n");
  }

  std::signal(SIGINT, OnStopSignal);
  std::signal(SIGTERM, OnStopSignal);
  std::signal(SIGPIPE, SIG_IGN);  // a closed pipe becomes a write error with a message
  const std::uint64_t passes = output->WantsPrepass() ? 2 : 1;
  record::Progress progress(last_frame * passes, isatty(STDERR_FILENO) != 0);
  try {
    if (passes == 2) {
      record::RunIntroFrames(last_frame, [&](std::uint64_t frame, const std::uint8_t* display,
                                             const platform::DacTable& dac) {
        if (stop_signal != 0) throw std::runtime_error("stopped by a signal; nothing kept");
        output->Prepass(frame, display, dac);
        progress.Update(frame);
      });
    }
    const std::uint64_t shown = record::RunIntroFrames(
        last_frame,
        [&](std::uint64_t frame, const std::uint8_t* display, const platform::DacTable& dac) {
          if (stop_signal != 0) throw std::runtime_error("stopped by a signal; nothing kept");
          output->Frame(frame, display, dac);
          progress.Update(last_frame * (passes - 1) + frame);
        });
    if (shown != last_frame) {
      throw std::runtime_error("the intro ended after " + std::to_string(shown) +
                               " frames, before frame " + std::to_string(last_frame));
    }
    output->Finish();
  } catch (const std::exception& e) {
    progress.Clear();
    output.reset();  // removes an unfinished file
    return Fail(e.what(), 1);
  }
  progress.Clear();
  if (isatty(STDERR_FILENO)) {
    const std::string summary = output->Summary();
    if (!summary.empty()) std::fprintf(stderr, "zorvex-record: %s\n", summary.c_str());
  }
  return 0;
}
