// The GIF, read back by giflib's own reader and by ImageMagick, against a headless run of the
// intro; and its clock.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "host/vga_clock.h"
#include "tests/record/record_support.h"
#include "tools/record/gif_writer.h"

namespace {

using record::Aspect;
using record_test::Picture;

// Every image is shown by a viewer for its delay. A frame with more colours than a table holds
// is stored as several images (bands), so the canvas after each image is kept.
struct DecodedGif {
  std::vector<Picture> canvases;  // after each image, composed as a viewer shows them
  std::vector<int> delays;        // of each image
  bool loops_forever = false;
};

// Reads the whole file with DGifSlurp and composes each image onto the canvas.
DecodedGif ReadWithGiflib(const std::string& path) {
  DecodedGif decoded;
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  if (gif == nullptr) {
    ADD_FAILURE() << "giflib cannot open " << path << ": " << GifErrorString(error);
    return decoded;
  }
  if (DGifSlurp(gif) != GIF_OK) {
    ADD_FAILURE() << "giflib cannot read " << path << ": " << GifErrorString(gif->Error);
    DGifCloseFile(gif, &error);
    return decoded;
  }
  Picture canvas{
      gif->SWidth, gif->SHeight,
      std::vector<std::uint8_t>(static_cast<std::size_t>(gif->SWidth) * gif->SHeight * 3)};
  for (int i = 0; i < gif->ImageCount; ++i) {
    const SavedImage& image = gif->SavedImages[i];
    for (int e = 0; e < image.ExtensionBlockCount; ++e) {
      const ExtensionBlock& block = image.ExtensionBlocks[e];
      if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
          std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && e + 1 < image.ExtensionBlockCount) {
        const ExtensionBlock& loop = image.ExtensionBlocks[e + 1];
        decoded.loops_forever =
            loop.ByteCount == 3 && loop.Bytes[0] == 1 && loop.Bytes[1] == 0 && loop.Bytes[2] == 0;
      }
    }
    GraphicsControlBlock control{};
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(gif, i, &control);
    EXPECT_EQ(control.DisposalMode, DISPOSE_DO_NOT) << "image " << i;
    const GifImageDesc& d = image.ImageDesc;
    const ColorMapObject* map = d.ColorMap != nullptr ? d.ColorMap : gif->SColorMap;
    if (map == nullptr) {
      ADD_FAILURE() << "image " << i << " has no colour table";
      break;
    }
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        const int index = image.RasterBits[y * d.Width + x];
        if (index == control.TransparentColor) continue;
        const GifColorType& c = map->Colors[index];
        std::uint8_t* at = &canvas.rgb[3 * (static_cast<std::size_t>(d.Top + y) * canvas.width +
                                            static_cast<std::size_t>(d.Left + x))];
        at[0] = c.Red;
        at[1] = c.Green;
        at[2] = c.Blue;
      }
    }
    decoded.canvases.push_back(canvas);
    decoded.delays.push_back(control.DelayTime);
  }
  DGifCloseFile(gif, &error);
  return decoded;
}

// ImageMagick composes the frames itself (-coalesce) and writes them as raw RGB.
std::vector<Picture> ReadWithImageMagick(const std::string& path, int width, int height,
                                         const std::string& scratch) {
  const std::string raw = scratch + "/frames.rgb";
  const int status =
      record_test::Shell(record_test::Quote(ZORVEX_CONVERT) + " " + record_test::Quote(path) +
                         " -coalesce -depth 8 rgb:" + record_test::Quote(raw));
  EXPECT_EQ(status, 0) << "convert failed";
  const std::string bytes = record_test::ReadFile(raw);
  const std::size_t frame_bytes = static_cast<std::size_t>(width) * height * 3;
  std::vector<Picture> frames;
  for (std::size_t at = 0; at + frame_bytes <= bytes.size(); at += frame_bytes) {
    frames.push_back(
        {width, height,
         std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                   bytes.begin() + static_cast<std::ptrdiff_t>(at + frame_bytes))});
  }
  return frames;
}

struct GifCase {
  std::string name;
  std::vector<std::string> args;
  std::uint64_t vga_frames;
  int scale;
  Aspect aspect;
  std::uint64_t step;  // VGA frames a stored frame stands for
};

class GifOutput : public ::testing::TestWithParam<GifCase> {};

TEST_P(GifOutput, EveryStoredFrameIsTheFrameTheIntroShowed) {
  const GifCase& c = GetParam();
  record_test::TempFolder folder;
  const std::string path = (folder.path() / "intro.gif").string();
  std::vector<std::string> args = c.args;
  args.insert(args.end(), {"--out", path, "--frames", std::to_string(c.vga_frames)});
  const auto run = record_test::RunTool(args);
  ASSERT_EQ(run.exit_code, 0) << run.err;

  const auto shown = record_test::CaptureIntro(c.vga_frames);
  ASSERT_EQ(shown.size(), c.vga_frames);
  const std::uint64_t stored = (c.vga_frames + c.step - 1) / c.step;

  const DecodedGif gif = ReadWithGiflib(path);
  EXPECT_EQ(record_test::ReadFile(path).substr(0, 6), "GIF89a");
  EXPECT_TRUE(gif.loops_forever);
  ASSERT_FALSE(gif.canvases.empty());
  const auto magick = ReadWithImageMagick(path, gif.canvases[0].width, gif.canvases[0].height,
                                          folder.path().string());
  ASSERT_EQ(magick.size(), gif.canvases.size());

  // Each stored frame is completed by one image, maybe after a band or two of its own; the
  // delays up to that image reach the time the frame ends at on the VGA's clock, and run
  // behind it only by the bands' time not yet taken back.
  std::uint64_t frame = 0;
  int bands = 0;
  int owed_at_most = 0;
  std::uint64_t time = 0;
  for (std::size_t i = 0; i < gif.canvases.size(); ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    EXPECT_GE(gif.delays[i], c.step == 2 ? 2 : 1);
    EXPECT_LE(gif.delays[i], c.step == 2 ? 3 : 2);
    time += static_cast<std::uint64_t>(gif.delays[i]);
    ASSERT_LT(frame, stored) << "more images than frames";
    const Picture expected = record_test::Expected(shown[frame * c.step], c.scale, c.aspect);
    const bool complete = record_test::SamePicture(expected, gif.canvases[i]);
    if (!complete) {
      ASSERT_LT(++bands, 4) << "stored frame " << frame << " (VGA frame " << frame * c.step + 1
                            << ") never completed: "
                            << record_test::SamePicture(expected, gif.canvases[i]).message();
      owed_at_most += gif.delays[i];
      continue;
    }
    ASSERT_TRUE(record_test::SamePicture(expected, magick[i]))
        << "ImageMagick, stored frame " << frame << " (VGA frame " << frame * c.step + 1 << ")";
    const std::uint64_t due = record::HundredthsAtFrame((frame + 1) * c.step);
    EXPECT_GE(time, due) << "stored frame " << frame;
    EXPECT_LE(time, due + static_cast<std::uint64_t>(owed_at_most)) << "stored frame " << frame;
    bands = 0;
    ++frame;
  }
  EXPECT_EQ(frame, stored);
  EXPECT_EQ(time, record::HundredthsAtFrame(stored * c.step)) << "the bands' time is taken back";
  if (c.step == 1) {
    EXPECT_NE(run.err.find("warning"), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, GifOutput,
    ::testing::Values(
        GifCase{"Default", {}, 301, 1, Aspect::k4x3, 2},
        GifCase{"SquareScale2", {"--aspect", "square", "--scale", "2"}, 120, 2, Aspect::kSquare, 2},
        GifCase{"FourThreeScale3", {"--scale", "3"}, 40, 3, Aspect::k4x3, 2},
        GifCase{"Fps70", {"--fps", "70"}, 150, 1, Aspect::k4x3, 1}),
    [](const auto& info) { return info.param.name; });

// At the default rate a stored frame stands for two VGA frames (an odd last one is held for
// two): over any 100 stored frames the delays add up to that time within a hundredth.
TEST(GifClock, DelaysKeepVgaTimeOverAnyHundredFrames) {
  record_test::TempFolder folder;
  const std::string path = (folder.path() / "clock.gif").string();
  const auto run = record_test::RunTool({"--out", path, "--frames", "641", "--aspect", "square"});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const DecodedGif gif = ReadWithGiflib(path);
  ASSERT_EQ(gif.delays.size(), 321u);  // square: every frame fits one table
  for (std::size_t i = 0; i < gif.delays.size(); ++i) EXPECT_GE(gif.delays[i], 2) << "delay " << i;
  const double vga_hundredths = 200 * 100.0 / host::kVgaMode13hHz;
  for (std::size_t start = 0; start + 100 <= gif.delays.size(); ++start) {
    int sum = 0;
    for (std::size_t i = start; i < start + 100; ++i) sum += gif.delays[i];
    ASSERT_NEAR(sum, vga_hundredths, 1.0) << "stored frames " << start << ".." << start + 99;
  }
}

TEST(GifClock, HundredthsFollowTheRefreshRate) {
  EXPECT_EQ(record::HundredthsAtFrame(0), 0u);
  EXPECT_EQ(record::HundredthsAtFrame(2), 3u);
  EXPECT_EQ(record::HundredthsAtFrame(8), 11u);  // 3, 3, 3, 2
  EXPECT_EQ(record::HundredthsAtFrame(70086), 100000u);
}

}  // namespace
