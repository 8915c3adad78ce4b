// The GIF, read back by giflib's own reader and by ImageMagick, against a headless run of the
// intro; and its clock.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>

#include "tests/record/record_support.h"
#include "tools/record/gif_writer.h"

namespace {

using record::Aspect;
using record_test::Picture;

// A frame may be stored as several images, all but the last with no delay: a frame is what
// the canvas shows when an image with a delay has been drawn.
struct DecodedGif {
  std::vector<Picture> frames;  // composed as a viewer shows them
  std::vector<int> delays;
  std::vector<std::size_t> last_images;  // the image that completes each frame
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
    if (control.DelayTime != 0 || i + 1 == gif->ImageCount) {
      decoded.frames.push_back(canvas);
      decoded.delays.push_back(control.DelayTime);
      decoded.last_images.push_back(static_cast<std::size_t>(i));
    }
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
  ASSERT_EQ(gif.frames.size(), stored);
  const auto magick =
      ReadWithImageMagick(path, gif.frames[0].width, gif.frames[0].height, folder.path().string());
  ASSERT_EQ(magick.size(), gif.last_images.back() + 1);
  for (std::uint64_t i = 0; i < stored; ++i) {
    const Picture expected = record_test::Expected(shown[i * c.step], c.scale, c.aspect);
    ASSERT_TRUE(record_test::SamePicture(expected, gif.frames[i]))
        << "giflib, stored frame " << i << " (VGA frame " << i * c.step + 1 << ")";
    ASSERT_TRUE(record_test::SamePicture(expected, magick[gif.last_images[i]]))
        << "ImageMagick, stored frame " << i << " (VGA frame " << i * c.step + 1 << ")";
  }
  for (std::size_t i = 0; i < gif.delays.size(); ++i) {
    EXPECT_GE(gif.delays[i], c.step == 2 ? 2 : 1) << "delay " << i;
    EXPECT_LE(gif.delays[i], c.step == 2 ? 3 : 2) << "delay " << i;
  }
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
  ASSERT_EQ(gif.delays.size(), 321u);
  for (std::size_t i = 0; i < gif.delays.size(); ++i) EXPECT_GE(gif.delays[i], 2) << "delay " << i;
  const double vga_hundredths = 200 * 100.0 * 800 * 449 / 25175000.0;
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
