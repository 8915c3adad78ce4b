// Helpers for the recorder's tests: running zorvex-record, a headless run of the intro captured
// frame by frame, the picture each frame should give, and comparisons that say what differs.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/record/frame.h"

namespace record_test {

struct ToolRun {
  int exit_code = -1;
  std::string out;  // standard output, when it was kept
  std::string err;  // standard error
};
// Runs zorvex-record with `args` (each quoted for the shell) in the shell, standard output
// to `stdout_file` when given (kept in `out` when it is empty), standard error kept. `path`,
// when given, is the PATH it runs with.
ToolRun RunTool(const std::vector<std::string>& args, const std::string& stdout_file = "",
                const std::string& path = "");
// Runs a shell command and gives its exit status.
int Shell(const std::string& command);
std::string Quote(const std::string& text);
std::string ReadFile(const std::filesystem::path& path);

// A frame as the intro showed it: display memory and the DAC's 6-bit entries.
struct ShownFrame {
  std::vector<std::uint8_t> pixels;  // 64,000 palette indices
  platform::DacTable dac;
};
// Frames 1..last of a fresh headless run with Escape held from `last` on.
std::vector<ShownFrame> CaptureIntro(std::uint64_t last);

// The RGB picture of a shown frame at a scale and aspect, made pixel by pixel from the window's
// rules (host::AxisSamples for the source column and row of each pixel and their blend
// weights, DacTo8Bit for the colours, BlendPixels for the blends), not by any scaler.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};
Picture Expected(const ShownFrame& frame, int scale, record::Aspect aspect);

// Whether two pictures agree; otherwise the first differing pixel, with both colours.
::testing::AssertionResult SamePicture(const Picture& expected, const Picture& actual);

// A fresh, empty folder for a test, removed afterwards.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::filesystem::path& path() const { return path_; }
  std::vector<std::string> Names() const;  // every entry, hidden ones too, sorted

 private:
  std::filesystem::path path_;
};

}  // namespace record_test
