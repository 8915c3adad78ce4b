// The intro as an asciinema v2 recording (.cast): the terminal host's painter in a symbol mode
// at a terminal size, each frame's bytes an output event at its time on the VGA's clock.
#pragma once

#include <memory>
#include <string>

#include "tools/record/recorder.h"

namespace record {

// `text` as a JSON string, quotes included (UTF-8 kept, control bytes escaped).
std::string JsonString(const std::string& text);

// Opens the recording the options name. Gives nullptr and one line of reason when it cannot be
// written.
std::unique_ptr<FrameOutput> OpenCastOutput(const RecordOptions& options, std::string& error);

}  // namespace record
