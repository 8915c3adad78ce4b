// Videos made through ffmpeg: what ffprobe reads of them, their pictures decoded again against
// the intro's frames, the frame choice at 35 and 60 a second, and ffmpeg missing or failing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/vga_clock.h"
#include "tests/record/record_support.h"
#include "tools/record/video_output.h"

namespace {

using record::Aspect;
using record_test::Picture;

// ffprobe's key=value lines for the first video stream.
std::map<std::string, std::string> Probe(const std::string& video, const std::string& scratch) {
  const std::string out = scratch + "/probe.txt";
  const int status = record_test::Shell(
      record_test::Quote(ZORVEX_FFPROBE) +
      " -v error -select_streams v:0 -count_frames -show_entries "
      "stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames -of default=nw=1 " +
      record_test::Quote(video) + " >" + record_test::Quote(out));
  EXPECT_EQ(status, 0) << "ffprobe failed on " << video;
  std::map<std::string, std::string> fields;
  std::istringstream lines(record_test::ReadFile(out));
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos) fields[line.substr(0, equals)] = line.substr(equals + 1);
  }
  return fields;
}

double Rate(const std::string& fraction) {
  const std::size_t slash = fraction.find('/');
  if (slash == std::string::npos) return std::atof(fraction.c_str());
  return std::atof(fraction.substr(0, slash).c_str()) /
         std::atof(fraction.substr(slash + 1).c_str());
}

// The mean difference of two pictures' channels, 0..255.
double MeanDifference(const Picture& a, const Picture& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
  return sum / static_cast<double>(a.rgb.size());
}

struct VideoCase {
  std::string name;
  std::string file;
  std::vector<std::string> args;
  std::uint64_t vga_frames;
  int fps;
  int scale;
  Aspect aspect;
  std::string codec;
  double rate;
};

class VideoOutput : public ::testing::TestWithParam<VideoCase> {};

TEST_P(VideoOutput, FfprobeReadsTheRateCodecAndFramesAndThePicturesAreTheIntros) {
  const VideoCase& c = GetParam();
  record_test::TempFolder folder;
  const std::string path = (folder.path() / c.file).string();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--out", path, "--frames", std::to_string(c.vga_frames)});
  const auto run = record_test::RunTool(args);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{c.file});  // no temporary file left

  const auto probe = Probe(path, folder.path().string());
  const Picture expected_size = record_test::Expected(record_test::CaptureIntro(1)[0], c.scale,
                                                      c.aspect);  // for the size alone
  EXPECT_EQ(probe.at("codec_name"), c.codec);
  EXPECT_EQ(probe.at("pix_fmt"), "yuv420p");
  EXPECT_EQ(probe.at("width"), std::to_string(expected_size.width));
  EXPECT_EQ(probe.at("height"), std::to_string(expected_size.height));
  EXPECT_NEAR(Rate(probe.at("r_frame_rate")), c.rate, 0.0005) << probe.at("r_frame_rate");
  const std::uint64_t kept = record::VideoFrames(c.vga_frames, c.fps);
  EXPECT_EQ(probe.at("nb_read_frames"), std::to_string(kept));

  // Decoded again, each video frame is the VGA frame it was chosen from, within what a
  // lossy codec changes; a frame off by a scale, a shift or a colour is far further away.
  const std::string raw = (folder.path() / "decoded.rgb").string();
  ASSERT_EQ(record_test::Shell(record_test::Quote(ZORVEX_FFMPEG) + " -v error -i " +
                               record_test::Quote(path) + " -f rawvideo -pix_fmt rgb24 " +
                               record_test::Quote(raw)),
            0);
  const std::string bytes = record_test::ReadFile(raw);
  const std::size_t frame_bytes = expected_size.rgb.size();
  ASSERT_EQ(bytes.size(), kept * frame_bytes);
  const auto shown = record_test::CaptureIntro(c.vga_frames);
  std::size_t index = 0;
  for (std::uint64_t frame = 1; frame <= c.vga_frames; ++frame) {
    if (!record::VideoKeepsFrame(frame, c.fps)) continue;
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(index * frame_bytes);
    const Picture decoded{
        expected_size.width, expected_size.height,
        std::vector<std::uint8_t>(at, at + static_cast<std::ptrdiff_t>(frame_bytes))};
    const Picture expected = record_test::Expected(shown[frame - 1], c.scale, c.aspect);
    ASSERT_LT(MeanDifference(expected, decoded), 2.0)
        << "video frame " << index << ", VGA frame " << frame;
    ++index;
  }

  if (c.codec == "h264") {  // +faststart: the index before the pictures
    const std::string file = record_test::ReadFile(path);
    EXPECT_LT(file.find("moov"), file.find("mdat"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, VideoOutput,
    ::testing::Values(
        VideoCase{"Mp4", "intro.mp4", {}, 300, 70, 1, Aspect::k4x3, "h264", 70.0863},
        VideoCase{"Mp4Fps60Square2",
                  "intro.mp4",
                  {"--fps", "60", "--scale", "2", "--aspect", "square"},
                  120,
                  60,
                  2,
                  Aspect::kSquare,
                  "h264",
                  60.0},
        VideoCase{
            "WebmFps35", "intro.webm", {"--fps", "35"}, 121, 35, 1, Aspect::k4x3, "vp9", 35.0432}),
    [](const auto& info) { return info.param.name; });

// At 60 a second the video shows, at each tick k/60 s, the VGA frame on the screen then.
TEST(VideoFrameChoice, SixtyKeepsTheFrameOnTheScreenAtEachTick) {
  const double vga = host::kVgaMode13hHz;
  std::uint64_t kept = 0;
  std::uint64_t tick = 0;
  for (std::uint64_t frame = 1; frame <= 70086 * 2; ++frame) {
    const bool on_screen_at_a_tick =
        static_cast<std::uint64_t>(std::floor(static_cast<double>(tick) * vga / 60.0)) == frame - 1;
    ASSERT_EQ(record::VideoKeepsFrame(frame, 60), on_screen_at_a_tick) << "VGA frame " << frame;
    if (on_screen_at_a_tick) {
      ++kept;
      ++tick;
    }
    ASSERT_EQ(record::VideoFrames(frame, 60), kept) << "after VGA frame " << frame;
  }
  EXPECT_EQ(kept, 120000u);  // 140,172 frames are 2,000 s less 7 ms: ticks 0 .. 119,999
}

TEST(VideoFrameChoice, ThirtyFiveKeepsEverySecondAndSeventyEvery) {
  for (std::uint64_t frame = 1; frame <= 10; ++frame) {
    EXPECT_EQ(record::VideoKeepsFrame(frame, 35), frame % 2 == 1) << frame;
    EXPECT_TRUE(record::VideoKeepsFrame(frame, 70)) << frame;
  }
  EXPECT_EQ(record::VideoFrames(301, 35), 151u);
  EXPECT_EQ(record::VideoFrames(301, 70), 301u);
  EXPECT_EQ(record::VideoRate(70), "25175000/359200");
}

// Without ffmpeg, or with one that fails or writes what is not a video, nothing is left under
// the name: a missing one is refused before any work (exit 2), a failing one reported (exit 1).
TEST(VideoOutputFailure, MissingOrFailingFfmpegLeavesNothing) {
  struct Case {
    std::string name;
    std::string script;  // the fake ffmpeg; empty: none on the PATH
    int exit_code;
    std::string says;
  };
  const std::vector<Case> cases = {
      {"missing", "", 2, "ffmpeg is needed for"},
      {"exits at once", "echo 'fake: bad option' >&2\nexit 3\n", 1, "exited with code 3"},
      {"fails at the end", "/bin/cat >/dev/null\nexit 1\n", 1,
       "ffmpeg failed: it exited with code 1"},
      {"killed", "kill -9 $$\n", 1, "signal 9"},
      {"writes nothing", "/bin/cat >/dev/null\nexit 0\n", 1, "ffmpeg failed: it wrote nothing"},
      {"writes garbage",
       "for a; do out=$a; done\n/bin/cat >/dev/null\necho garbage >\"${out#file:}\"\n", 1,
       "ffmpeg failed: what it wrote is not an MP4 file"},
      {"closes its input early", "exec 0<&-\n/bin/sleep 0.2\nexit 4\n", 1,
       "ffmpeg stopped taking frames (Broken pipe): it exited with code 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    record_test::TempFolder bin;
    record_test::TempFolder folder;
    if (!c.script.empty()) {
      const auto ffmpeg = bin.path() / "ffmpeg";
      { std::ofstream(ffmpeg) << "#!/bin/sh\n" << c.script; }
      std::filesystem::permissions(ffmpeg, std::filesystem::perms::owner_all);
    }
    const auto run = record_test::RunTool(
        {"--out", (folder.path() / "a.mp4").string(), "--frames", "200"}, "", bin.path().string());
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    EXPECT_NE(run.err.find("zorvex-record: "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(folder.Names(), std::vector<std::string>{});
  }
}

}  // namespace
