// The recorder's command line: what to record, where, and how the frames are shown.
#pragma once

#include <cstdint>
#include <string>

#include "tools/record/frame.h"

namespace record {

enum class Format : std::uint8_t {
  kGif,        // NAME.gif
  kPngFrames,  // NAME%05d.png: one file a frame
  kRaw,        // "-": RGB24 frames on standard output
};

struct RecordOptions {
  std::string out;
  Format format = Format::kGif;
  std::uint64_t cycles = 0;     // 0 when not given
  std::uint64_t frames = 0;     // 0 when not given
  std::uint64_t escape_at = 0;  // 0 when not given
  int scale = 1;
  Aspect aspect = Aspect::k4x3;
  int fps = 35;  // GIF only: 35 keeps every second frame, 70 every frame
};

// What to do after reading the command line: run, or stop with an exit code after printing
// `message` (the help on standard output, or one error line on standard error).
struct CommandLine {
  RecordOptions options;
  bool run = false;
  int exit_code = 0;
  std::string message;
};
CommandLine ParseCommandLine(int argc, const char* const* argv);

// The format a name asks for; false and a reason when it cannot be told.
bool FormatOf(const std::string& out, Format& format, std::string& error);

}  // namespace record
