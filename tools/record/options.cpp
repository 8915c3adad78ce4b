// Reading the recorder's command line with CLI11.
#include "tools/record/options.h"

#include <CLI/CLI.hpp>

#include <cctype>
#include <limits>

#include "tools/common/png_writer.h"

namespace record {
namespace {

// Only `text` is lowercased before comparing, so `tail` must be given in lower case; "CLIP.GIF"
// then ends with ".gif", while a tail such as ".GIF" could never match.
bool EndsWith(const std::string& text, const std::string& tail) {
  if (text.size() < tail.size()) return false;
  for (std::size_t i = 0; i < tail.size(); ++i) {
    const char c = text[text.size() - tail.size() + i];
    if (std::tolower(static_cast<unsigned char>(c)) != tail[i]) return false;
  }
  return true;
}

}  // namespace

bool FormatOf(const std::string& out, Format& format, std::string& error) {
  // The tail of the general error, appended after the quoted name, which is why it opens with the
  // closing quote.
  const char* const kTold =
      "\": name a NAME.gif, a NAME.mp4, a NAME.webm, a NAME%05d.png (a file a frame) or - (raw "
      "RGB24 on standard output)";
  if (out == "-") {
    format = Format::kRaw;
    return true;
  }
  // A '%' is accepted only in a PNG frame pattern; a .gif, .mp4 or .webm name that holds one falls
  // through to the general error.
  const bool has_percent = out.find('%') != std::string::npos;
  if (EndsWith(out, ".png") && tools::IsFramePattern(out)) {
    format = Format::kPngFrames;
    return true;
  }
  if (EndsWith(out, ".gif") && !has_percent) {
    format = Format::kGif;
    return true;
  }
  if (EndsWith(out, ".mp4") && !has_percent) {
    format = Format::kMp4;
    return true;
  }
  if (EndsWith(out, ".webm") && !has_percent) {
    format = Format::kWebm;
    return true;
  }
  // A .png name with a '%' that is not a frame pattern skips this check and gets the general
  // message instead.
  if (EndsWith(out, ".png") && !has_percent) {
    error =
        "cannot tell the format of \"" + out + "\": a PNG name needs a frame number (%d or %05d)";
    return false;
  }
  error = "cannot tell the format of \"" + out + kTold;
  return false;
}

// When run stays false, exit_code 0 means `message` is the help or the version text for standard
// output; exit code 2 means it is a single error line.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine result;
  RecordOptions& o = result.options;
  std::string aspect;
  // The upper bound of the count ranges, so each count must be at least 1 and must fit in 32 bits.
  constexpr auto kMany = std::numeric_limits<std::uint32_t>::max();

  CLI::App app{
      "Records the ZORVEX BBS intro, frame for frame, as a GIF, an MP4 or WebM video, PNG "
      "frames or raw video.",
      "zorvex-record"};
  app.set_version_flag("--version", std::string("zorvex-record ") + ZORVEX_VERSION,
                       "print the version and exit");
  app.add_option("--out", o.out,
                 "NAME.gif: an animated GIF; NAME.mp4, NAME.webm: a video made by ffmpeg; "
                 "NAME%05d.png: a PNG a frame; -: raw RGB24 frames on standard output")
      ->required();
  auto* cycles = app.add_option("--cycles", o.cycles, "whole cycles of the seven pages (default 1)")
                     ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{kMany}));
  auto* frames = app.add_option("--frames", o.frames, "this many frames")
                     ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{kMany}));
  // Giving both --cycles and --frames makes app.parse throw a ParseError, which is reported with
  // exit code 2.
  cycles->excludes(frames);
  app.add_option("--escape-at", o.escape_at,
                 "hold Escape from this frame on: the intro ends there by its own path")
      ->check(CLI::Range(std::uint64_t{1}, std::uint64_t{kMany}));
  app.add_option("--scale", o.scale,
                 "whole scale factor (default 1): a source pixel is that many pixels wide and, "
                 "with square pixels, as many high; 4:3 makes it 1.2 times as high, blending "
                 "the rows a source edge falls inside")
      ->check(CLI::Range(1, kMaxScale));
  auto* aspect_option =
      app.add_option("--aspect", aspect,
                     "4:3 stretches 200 rows to 240 as the monitor did; square keeps them "
                     "(default 4:3 for a GIF or a video, square otherwise)")
          ->check(CLI::IsMember({"4:3", "square"}));
  auto* fps = app.add_option("--fps", o.fps,
                             "frames a second. GIF: 35 keeps every second frame (default), 70 "
                             "every frame (browsers play that slower). Video: 70 every frame at "
                             "70.086 (default), 35 every second one, 60 the frame on the screen "
                             "at each sixtieth of a second")
                  ->check(CLI::IsMember({35, 60, 70}));

  // Help and version leave exit_code at 0, so the caller prints the message and exits
  // successfully.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    result.message = app.help();
    return result;
  } catch (const CLI::CallForVersion& e) {
    result.message = std::string(e.what()) + "\n";
    return result;
  } catch (const CLI::ParseError& e) {
    result.exit_code = 2;
    result.message = e.what();
    return result;
  }
  // CLI11 takes an empty number for the option's default; an empty --fps is refused as the
  // other options' empty values are.
  for (const std::string& value : fps->results()) {
    if (value.empty()) {
      result.exit_code = 2;
      result.message = "--fps: an empty value; give 35, 60 or 70";
      return result;
    }
  }
  std::string error;
  if (!FormatOf(o.out, o.format, error)) {
    result.exit_code = 2;
    result.message = error;
    return result;
  }
  const bool video = IsVideo(o.format);
  // The count tells whether --fps was given at all; o.fps alone cannot, since it starts at 35.
  if (fps->count() > 0 && o.format != Format::kGif && !video) {
    result.exit_code = 2;
    result.message =
        "--fps is for a GIF or a video only: PNG frames and raw video keep every frame";
    return result;
  }
  if (fps->count() > 0 && o.format == Format::kGif && o.fps == 60) {
    result.exit_code = 2;
    result.message = "--fps 60 is for a video only: a GIF counts in hundredths (use 35 or 70)";
    return result;
  }
  // Without --fps a video gets 70 and everything else 35; PNG frames and raw output never reach
  // this line with --fps set.
  if (fps->count() == 0) o.fps = video ? 70 : 35;
  if (aspect_option->count() > 0) {
    o.aspect = aspect == "square" ? Aspect::kSquare : Aspect::k4x3;
  } else {
    // With no --aspect, a GIF or a video is stretched to 4:3, while PNG and raw frames stay
    // square.
    o.aspect = o.format == Format::kGif || video ? Aspect::k4x3 : Aspect::kSquare;
  }
  // Escape-at alone sets no cycle count, so the recording then runs until the Escape ending.
  if (o.cycles == 0 && o.frames == 0 && o.escape_at == 0) o.cycles = 1;
  result.run = true;
  return result;
}

}  // namespace record
