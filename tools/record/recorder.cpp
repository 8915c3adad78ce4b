// Running the intro for the recorder and the three outputs.
#include "tools/record/recorder.h"

#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <vector>

#include "host/headless_host.h"
#include "intro/driver.h"
#include "intro/flyin.h"
#include "intro/orbit.h"
#include "intro/scene.h"
#include "tools/common/headless_machine.h"
#include "tools/common/png_writer.h"
#include "tools/record/ansi_output.h"
#include "tools/record/cast_output.h"
#include "tools/record/gif_writer.h"
#include "tools/record/pending_file.h"
#include "tools/record/video_output.h"

namespace record {
namespace {

// A GIF written to a pending file that is committed only in Finish. Calls come in this order:
// Open, then Prepass for every frame when the run has a prepass, then Frame for every frame, then
// Finish. Each stored frame is scaled to RGB in rgb_ and handed to the writer.
class GifOutput : public FrameOutput {
 public:
  GifOutput(const RecordOptions& options)
      : options_(options), scaler_(options.scale, options.aspect) {}

  // When the file cannot be created, PendingFile has set error and no writer is made.
  bool Open(std::string& error) {
    if (!file_.Create(options_.out, error)) return false;
    writer_ = std::make_unique<GifWriter>(file_.stream(), scaler_.width(), scaler_.height());
    // At 70 a second delays of 1 are the rate itself (the user is warned); at 35 none is
    // below 2.
    writer_->SetShortestDelay(options_.fps == 70 ? 1 : 2);
    rgb_.resize(scaler_.frame_bytes());
    return true;
  }

  bool WantsPrepass() const override { return true; }

  // The colours of every stored frame, gathered before writing, can make one global table:
  // most frames then need no table of their own, which is most of a small frame's bytes.
  void Prepass(std::uint64_t frame, const std::uint8_t* display,
               const platform::DacTable& dac) override {
    // Only frames that Frame would store are counted, so the shared colours match the frames
    // written. The census is made on the first such frame.
    if (!Stored(frame)) return;
    if (!census_) census_ = std::make_unique<ColourCensus>(scaler_.width(), scaler_.height());
    scaler_.Render(display, dac, rgb_.data());
    census_->Add(rgb_.data());
  }

  void Frame(std::uint64_t frame, const std::uint8_t* display,
             const platform::DacTable& dac) override {
    // frames_ is 0 only before the first Frame call, since frame numbers start at 1. The census
    // colours are passed once and then freed before the writer begins.
    if (frames_ == 0) {
      if (census_) writer_->ShareColours(census_->Colours());
      census_.reset();
      writer_->Begin();
    }
    // This is the last VGA frame number seen, not a count; Summary reports it as the VGA frames.
    frames_ = frame;
    // At 35 a second a stored frame stands for two VGA frames (an odd last one is held for two
    // as well); at 70 for one. Its delay runs to the start of the next one on the VGA's clock.
    if (!Stored(frame)) return;
    // At 35 a second, frame 3 is stored: the step is 2, index is 2, and the delay is
    // HundredthsAtFrame(4) minus HundredthsAtFrame(2).
    const std::uint64_t step = Step();
    const std::uint64_t index = frame - 1;  // VGA frames before this one
    const auto delay = static_cast<int>(HundredthsAtFrame(index + step) - HundredthsAtFrame(index));
    scaler_.Render(display, dac, rgb_.data());
    writer_->AddFrame(rgb_.data(), delay);
  }

  void Finish() override {
    // A run that gave no frames still begins the stream, so End always follows Begin.
    if (frames_ == 0) writer_->Begin();
    writer_->End();
    std::string error;
    if (!file_.Commit(error)) throw std::runtime_error(error);
  }

  std::string Summary() const override {
    std::string text =
        std::to_string(writer_->frames()) + " GIF frames (" + std::to_string(writer_->images()) +
        " images, " + std::to_string(writer_->local_tables()) +
        " with a colour table of their own) from " + std::to_string(frames_) + " VGA frames";
    if (writer_->approximated_frames() > 0) {
      text += "; " + std::to_string(writer_->approximated_frames()) +
              " had more than 256 colours and were drawn with the nearest ones";
    }
    return text;
  }

 private:
  std::uint64_t Step() const { return options_.fps == 70 ? 1 : 2; }
  // Frame 1 is always stored. At any rate but 70, frames 1, 3, 5 and so on are stored; at 70,
  // every frame is.
  bool Stored(std::uint64_t frame) const { return (frame - 1) % Step() == 0; }

  RecordOptions options_;
  FrameScaler scaler_;
  PendingFile file_;
  std::unique_ptr<ColourCensus> census_;
  std::unique_ptr<GifWriter> writer_;
  std::vector<std::uint8_t> rgb_;
  std::uint64_t frames_ = 0;
};

class PngOutput : public FrameOutput {
 public:
  PngOutput(const RecordOptions& options)
      : options_(options), scaler_(options.scale, options.aspect) {}

  // Only the first and last names are tried here. Each frame's file is committed as soon as it is
  // written, so Finish has nothing left to complete.
  bool Open(std::uint64_t last_frame, std::string& error) {
    // Every name of the run must be one the folder can take; the first and the last are tried.
    if (!CanCreateBeside(tools::FrameFileName(options_.out, 1), error)) return false;
    if (!CanCreateBeside(tools::FrameFileName(options_.out, last_frame), error)) return false;
    rgb_.resize(scaler_.frame_bytes());
    return true;
  }

  void Frame(std::uint64_t frame, const std::uint8_t* display,
             const platform::DacTable& dac) override {
    scaler_.Render(display, dac, rgb_.data());
    PendingFile file;
    std::string error;
    const std::string name = tools::FrameFileName(options_.out, frame);
    if (!file.Create(name, error)) throw std::runtime_error(error);
    tools::WritePng(file.stream(), rgb_.data(), scaler_.width(), scaler_.height());
    if (!file.Commit(error)) throw std::runtime_error(error);
  }

  void Finish() override {}

 private:
  RecordOptions options_;
  FrameScaler scaler_;
  std::vector<std::uint8_t> rgb_;
};

class RawOutput : public FrameOutput {
 public:
  RawOutput(const RecordOptions& options) : scaler_(options.scale, options.aspect) {}

  bool Open(std::string& error) {
    if (isatty(STDOUT_FILENO)) {
      error = "will not write raw video to a terminal: pipe it into a program or redirect it";
      return false;
    }
    rgb_.resize(scaler_.frame_bytes());
    return true;
  }

  void Frame(std::uint64_t /*frame*/, const std::uint8_t* display,
             const platform::DacTable& dac) override {
    scaler_.Render(display, dac, rgb_.data());
    // A short write counts as a failure. Bytes still in stdio's buffer are flushed and checked by
    // Finish.
    if (std::fwrite(rgb_.data(), 1, rgb_.size(), stdout) != rgb_.size()) {
      throw std::runtime_error("standard output could not be written");
    }
  }

  void Finish() override {
    if (std::fflush(stdout) != 0) throw std::runtime_error("standard output could not be written");
  }

  std::string Summary() const override {
    return "frames of " + std::to_string(scaler_.width()) + "x" + std::to_string(scaler_.height()) +
           " RGB24";
  }

 private:
  FrameScaler scaler_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace

// A limit of 0 means no limit. frames replaces the cycles' count, and escape_at can only shorten
// the result. With frames 500 and escape_at 300 the result is 300; with neither cycles nor frames,
// escape_at 300 also gives 300.
std::uint64_t LastFrame(const RecordOptions& options) {
  std::uint64_t limit = 0;
  if (options.cycles > 0) limit = intro::FramesForCycles(options.cycles);
  if (options.frames > 0) limit = options.frames;
  if (options.escape_at > 0 && (limit == 0 || options.escape_at < limit)) limit = options.escape_at;
  return limit;
}

// Each frame the host delivers goes straight to handle_frame with its number, pixels and DAC. When
// RunProgram returns, the host's frame count is the result.
std::uint64_t RunIntroFrames(std::uint64_t last_frame, const FrameHandler& handle_frame) {
  host::HeadlessHost host;
  host.HoldEscapeFrom(last_frame);
  host.SetFrameHandler(
      [&](const host::Frame& frame) { handle_frame(frame.number, frame.pixels, *frame.dac); });
  tools::BootHeadless(host);
  platform::RunProgram(intro::RunIntro);
  return host.frames();
}

std::unique_ptr<FrameOutput> OpenOutput(const RecordOptions& options, std::uint64_t last_frame,
                                        std::string& error) {
  // GIF, PNG and raw outputs are opened here; video, ANSI and cast are opened through their own
  // open functions. Only PNG and ANSI take last_frame.
  switch (options.format) {
    case Format::kGif: {
      auto output = std::make_unique<GifOutput>(options);
      if (!output->Open(error)) return nullptr;
      return output;
    }
    case Format::kPngFrames: {
      auto output = std::make_unique<PngOutput>(options);
      if (!output->Open(last_frame, error)) return nullptr;
      return output;
    }
    case Format::kRaw: {
      auto output = std::make_unique<RawOutput>(options);
      if (!output->Open(error)) return nullptr;
      return output;
    }
    case Format::kMp4:
    case Format::kWebm:
      return OpenVideoOutput(options, error);
    case Format::kAnsi:
      return OpenAnsiOutput(options, last_frame, error);
    case Format::kCast:
      return OpenCastOutput(options, error);
  }
  // This is reached only when format holds a value that none of the cases names.
  error = "unknown output format";
  return nullptr;
}

}  // namespace record
