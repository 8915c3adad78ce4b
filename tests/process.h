// Runs a program as a child process with extra environment variables and collects its
// standard output, standard error and exit code.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string out;
  std::string err;
  double seconds = 0;  // wall-clock time the child ran
};

ProcessResult RunProcess(const std::vector<std::string>& argv,
                         const std::vector<std::pair<std::string, std::string>>& env = {},
                         const std::string& stdin_text = "");

// What a shell command writes on its standard output (empty when it cannot be started).
std::string CommandOutput(const std::string& command);

// ImageMagick 6's convert under the name Debian gives it, else whatever `convert` is; empty
// when there is neither.
std::string ImageMagickConvert();

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

}  // namespace testing_support
