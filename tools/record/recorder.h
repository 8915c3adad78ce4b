// The recorder: the intro's own core run on the headless host, each frame it shows handed to
// an output (GIF, video, PNG frames or raw RGB24), and the run ended by holding Escape.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/pc.h"
#include "tools/record/frame.h"
#include "tools/record/options.h"

namespace record {

// The last frame the options ask for: Escape is held from it, so the intro ends right there.
std::uint64_t LastFrame(const RecordOptions& options);

// Runs the intro from program load on a fresh headless machine with Escape held from
// `last_frame` on, giving each frame (1 = the first flip) with the DAC as it was shown.
// Exceptions thrown by `handle_frame` end the run and reach the caller. Gives the frames shown.
using FrameHandler = std::function<void(std::uint64_t frame, const std::uint8_t* display,
                                        const platform::DacTable& dac)>;
std::uint64_t RunIntroFrames(std::uint64_t last_frame, const FrameHandler& handle_frame);

// Where the frames go.
class FrameOutput {
 public:
  virtual ~FrameOutput() = default;
  // `display` is shown through `dac`, the DAC's 6-bit entries as they were at the frame.
  virtual void Frame(std::uint64_t frame, const std::uint8_t* display,
                     const platform::DacTable& dac) = 0;
  // An output may look at every frame once before the real run (the GIF gathers its colours).
  virtual bool WantsPrepass() const { return false; }
  virtual void Prepass(std::uint64_t /*frame*/, const std::uint8_t* /*display*/,
                       const platform::DacTable& /*dac*/) {}
  // Completes the output (a file is renamed into place only here). Throws std::runtime_error.
  virtual void Finish() = 0;
  // A line about the result for the user, or empty.
  virtual std::string Summary() const { return {}; }
};

// Opens the output the options name, before any frame is made. `last_frame` is the recording's
// length. Gives nullptr and one line of reason when it cannot be written.
std::unique_ptr<FrameOutput> OpenOutput(const RecordOptions& options, std::uint64_t last_frame,
                                        std::string& error);

}  // namespace record
