// The tools' PNG files: 8-bit RGB, no time stamp, so the same picture always gives the same
// bytes; and the numbered names of one PNG file a frame.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace tools {

// Writes `rgb` (width x height packed RGB24) as a PNG to `out`. Throws std::runtime_error.
void WritePng(std::FILE* out, const std::uint8_t* rgb, int width, int height);

// The frame pattern of a PNG name: one "%d" or "%0Nd" (N 1..9), and "%%" for a percent sign.
// Gives false when the name has no such number or anything else after a '%'.
bool IsFramePattern(const std::string& name);
// The name for frame `frame`.
std::string FrameFileName(const std::string& pattern, std::uint64_t frame);

}  // namespace tools
