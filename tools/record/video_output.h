// A video (H.264 in MP4, VP9 in WebM) made by ffmpeg from the recorder's own frames: ffmpeg is
// started with an argument list (no shell) and reads RGB24 frames from a pipe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tools/record/recorder.h"

namespace record {

// The full name of `program` found in the folders of PATH; empty when it is not there.
std::string FindOnPath(const std::string& program);

// Whether the video keeps VGA frame `frame` (1 = the first flip) at `fps` frames a second:
// 70 keeps every one, 35 every second one, 60 the one on the screen at each sixtieth of a
// second (the others are dropped, none is repeated).
bool VideoKeepsFrame(std::uint64_t frame, int fps);
// The video frames of a recording of `vga_frames` at `fps`.
std::uint64_t VideoFrames(std::uint64_t vga_frames, int fps);
// The frame rate as ffmpeg takes it, a fraction: "25175000/359200" for the VGA's 70.086.
std::string VideoRate(int fps);

// Opens the video the options name: finds ffmpeg and starts it. Gives nullptr and one line of
// reason when ffmpeg is missing or cannot be started, or the file cannot be written.
std::unique_ptr<FrameOutput> OpenVideoOutput(const RecordOptions& options, std::string& error);

}  // namespace record
