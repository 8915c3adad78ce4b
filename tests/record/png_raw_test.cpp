// PNG frames read back by ImageMagick, and the raw stream read directly and through ffmpeg,
// against a headless run of the intro.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/record/record_support.h"
#include "tools/common/png_writer.h"

namespace {

using record::Aspect;
using record_test::Picture;

// Has ImageMagick's convert write the PNG as raw 8-bit RGB beside it, then reads those bytes. The
// width and height are the caller's, taken as given, not read from the file.
Picture ReadPng(const std::string& path, int width, int height) {
  const std::string command = record_test::Quote(ZORVEX_CONVERT) + " " + record_test::Quote(path) +
                              " -depth 8 rgb:" + record_test::Quote(path + ".rgb");
  EXPECT_EQ(record_test::Shell(command), 0) << command;
  const std::string bytes = record_test::ReadFile(path + ".rgb");
  // Removing the converted copy leaves only the recorder's files in the folder.
  std::filesystem::remove(path + ".rgb");
  return {width, height, std::vector<std::uint8_t>(bytes.begin(), bytes.end())};
}

// The pattern is the printf-style name given to --out; scale and aspect are what the expected
// pictures are built with.
struct PngCase {
  std::string name;
  std::string pattern;
  std::vector<std::string> args;
  std::uint64_t frames;
  int scale;
  Aspect aspect;
};

class PngOutput : public ::testing::TestWithParam<PngCase> {};

TEST_P(PngOutput, AFileAFrameWithTheFrameTheIntroShowed) {
  const PngCase& c = GetParam();
  record_test::TempFolder folder;
  const std::string pattern = (folder.path() / c.pattern).string();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--out", pattern, "--frames", std::to_string(c.frames)});
  const auto run = record_test::RunTool(args);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  std::vector<std::string> names;
  for (std::uint64_t f = 1; f <= c.frames; ++f) {
    // Frames are numbered from 1: "frame%05d.png" gives frame00001.png to frame00040.png. The list
    // is sorted, so "shot10.png" comes before "shot2.png".
    names.push_back(std::filesystem::path(tools::FrameFileName(pattern, f)).filename().string());
  }
  std::sort(names.begin(), names.end());
  ASSERT_EQ(folder.Names(), names);  // every frame, nothing else (no temporary file)

  const auto shown = record_test::CaptureIntro(c.frames);
  // Checks the first, second, middle and last frames (1, 2, 6 and 12 for the 12-frame case). shown
  // is zero-based, hence f - 1.
  for (const std::uint64_t f : {std::uint64_t{1}, std::uint64_t{2}, c.frames / 2, c.frames}) {
    const Picture expected = record_test::Expected(shown[f - 1], c.scale, c.aspect);
    EXPECT_TRUE(record_test::SamePicture(
        expected, ReadPng(tools::FrameFileName(pattern, f), expected.width, expected.height)))
        << "frame " << f;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, PngOutput,
    ::testing::Values(PngCase{"Default", "frame%05d.png", {}, 40, 1, Aspect::kSquare},
                      PngCase{"FourThreeScale2",
                              "shot%d.png",
                              {"--scale", "2", "--aspect", "4:3"},
                              12,
                              2,
                              Aspect::k4x3}),
    [](const auto& info) { return info.param.name; });

// The raw stream has no header: each frame is 320 x 200 pixels of 3 bytes, 192000 bytes, at scale
// 1 and square aspect. 200 frames must total 38,400,000 bytes, with nothing on stderr.
TEST(RawOutput, FramesOfRgb24OnStandardOutput) {
  record_test::TempFolder folder;
  const std::string raw = (folder.path() / "intro.rgb").string();
  const auto run = record_test::RunTool({"--out", "-", "--frames", "200"}, raw);
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const std::string bytes = record_test::ReadFile(raw);
  ASSERT_EQ(bytes.size(), 200u * 320 * 200 * 3);
  const auto shown = record_test::CaptureIntro(200);
  for (const std::size_t f : {1, 2, 100, 200}) {
    const auto at = bytes.begin() + static_cast<std::ptrdiff_t>((f - 1) * 192000);
    const Picture actual{320, 200, std::vector<std::uint8_t>(at, at + 192000)};
    EXPECT_TRUE(
        record_test::SamePicture(record_test::Expected(shown[f - 1], 1, Aspect::kSquare), actual))
        << "frame " << f;
  }
}

// The recorder's stream is piped into ffmpeg, told it is rgb24 at 320x200 and 70.086 frames a
// second, and encoded losslessly with ffv1. pipefail makes the shell's status fail when the
// recorder fails, not only when ffmpeg does.
TEST(RawOutput, FfmpegMakesAVideoOfEveryFrame) {
  record_test::TempFolder folder;
  const std::string video = (folder.path() / "intro.mkv").string();
  const std::string record = record_test::Quote(ZORVEX_RECORD) + " --out - --frames 150";
  const std::string encode = record_test::Quote(ZORVEX_FFMPEG) +
                             " -nostdin -v error -f rawvideo -pix_fmt rgb24 -s 320x200 -r 70.086 "
                             "-i - -c:v ffv1 " +
                             record_test::Quote(video);
  ASSERT_EQ(
      record_test::Shell("bash -o pipefail -c " + record_test::Quote(record + " | " + encode)), 0);
  const std::string count = (folder.path() / "count").string();
  // ffprobe decodes the whole stream to count its frames. 150 means every recorded frame reached
  // the video, none dropped or repeated.
  ASSERT_EQ(record_test::Shell(record_test::Quote(ZORVEX_FFPROBE) +
                               " -v error -count_frames -select_streams v:0 -show_entries "
                               "stream=nb_read_frames -of csv=p=0 " +
                               record_test::Quote(video) + " >" + record_test::Quote(count)),
            0);
  EXPECT_EQ(record_test::ReadFile(count), "150\n");
}

}  // namespace
