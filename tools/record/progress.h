// A one-line progress bar on standard error: frames done of the total, frames a second and the
// time left. Drawn only when standard error is a terminal.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

namespace record {

// The bar's text for a moment of the run (no carriage return, no colours).
std::string ProgressLine(std::uint64_t done, std::uint64_t total, double seconds);

class Progress {
 public:
  Progress(std::uint64_t total, bool enabled, std::FILE* out = stderr);
  void Update(std::uint64_t done);  // redrawn at most ten times a second
  void Clear();                     // takes the bar off the line

 private:
  std::uint64_t total_;
  bool enabled_;
  std::FILE* out_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point last_draw_{};
  bool drawn_ = false;
};

}  // namespace record
