// The recorder's command line: what to record, where, and how the frames are shown.
#pragma once

#include <cstdint>
#include <string>

#include "host/term/modes.h"
#include "tools/record/frame.h"

namespace record {

enum class Format : std::uint8_t {
  kGif,        // NAME.gif
  kPngFrames,  // NAME%05d.png: one file a frame
  kRaw,        // "-": RGB24 frames on standard output
  kMp4,        // NAME.mp4: H.264 made by ffmpeg
  kWebm,       // NAME.webm: VP9 made by ffmpeg
  kAnsi,       // NAME.ans: an ANSI-BBS ad paced by an emulated line
  kCast,       // NAME.cast: an asciinema v2 recording
};

inline bool IsVideo(Format format) {
  return format == Format::kMp4 || format == Format::kWebm;
}

struct RecordOptions {
  std::string out;
  Format format = Format::kGif;
  std::uint64_t cycles = 0;     // 0 when not given
  std::uint64_t frames = 0;     // 0 when not given
  std::uint64_t escape_at = 0;  // 0 when not given
  int scale = 1;
  Aspect aspect = Aspect::k4x3;
  // A GIF: 35 keeps every second frame (default), 70 every frame. A video: 70 every frame
  // (default), 35 every second one, 60 the frame on the screen at each sixtieth of a second.
  int fps = 35;
  // An ANSI file: the emulated line's bits a second.
  int baud = 57600;
  // An asciinema recording: the terminal's size and the drawing mode.
  int cast_columns = 80;
  int cast_rows = 24;
  host::term::Mode cast_mode = host::term::Mode::kTruecolor;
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
