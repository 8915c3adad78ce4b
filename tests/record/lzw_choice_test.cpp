// The LZW model against giflib itself: the bytes it counts for the pixels it chooses are the
// bytes giflib writes for them, and it only ever chooses a pixel's allowed ways.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "tools/record/lzw_choice.h"

namespace {

using record::PixelChoice;

int Append(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<std::uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

// The bytes of image data giflib writes for one width x height image of these indices.
std::size_t GiflibImageBytes(const std::vector<std::uint8_t>& indices, int width, int bits) {
  std::vector<std::uint8_t> file;
  int error = 0;
  GifFileType* gif = EGifOpen(&file, Append, &error);
  if (gif == nullptr) return 0;
  const int height = static_cast<int>(indices.size()) / width;
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  EGifPutScreenDesc(gif, width, height, bits, 0, map);
  GifFreeMapObject(map);
  EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
  std::vector<GifPixelType> line(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    std::copy(indices.begin() + y * width, indices.begin() + (y + 1) * width, line.begin());
    EGifPutLine(gif, line.data(), width);
  }
  EGifCloseFile(gif, &error);
  // Header, screen, global table, image descriptor and trailer are not image data.
  return file.size() - (6 + 7 + 3 * (std::size_t{1} << bits) + 10 + 1);
}

struct Case {
  const char* name;
  int width, height, bits;
  int colours;          // indices drawn from 0..colours-1
  double either_share;  // share of pixels that may also take index `colours` (a second way)
  int run;              // pixels repeat in runs this long
};

TEST(LzwChoice, CountsTheBytesGiflibWritesAndKeepsToTheAllowedWays) {
  const Case cases[] = {
      {"one pixel", 1, 1, 2, 1, 0, 1},
      {"two colours, 2-bit codes", 40, 30, 2, 2, 0, 1},
      {"sparse changes in a transparent field", 120, 80, 6, 40, 0.8, 6},
      {"noise that fills the string table (clears)", 300, 200, 8, 255, 0, 1},
      {"long runs, 8-bit", 320, 240, 8, 200, 0.5, 40},
      {"every pixel either way", 64, 64, 4, 7, 1.0, 3},
  };
  std::mt19937 random(12345);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PixelChoice> pixels;
    std::uniform_int_distribution<int> colour(0, c.colours - 1);
    std::bernoulli_distribution either(c.either_share);
    PixelChoice current{0, -1};
    for (int i = 0; i < c.width * c.height; ++i) {
      if (i % c.run == 0) {
        current.first = static_cast<std::int16_t>(colour(random));
        current.second = either(random) ? static_cast<std::int16_t>(c.colours) : -1;
        if (current.second >= (1 << c.bits)) current.second = -1;
      }
      pixels.push_back(current);
    }
    for (const int lookahead : {record::kLookahead, 4, 1}) {
      SCOPED_TRACE("looking " + std::to_string(lookahead) + " pixels ahead");
      const record::ChosenPixels chosen = record::ChoosePixels(pixels, c.bits, lookahead);
      ASSERT_EQ(chosen.indices.size(), pixels.size());
      for (std::size_t i = 0; i < pixels.size(); ++i) {
        ASSERT_TRUE(chosen.indices[i] == pixels[i].first || chosen.indices[i] == pixels[i].second)
            << "pixel " << i << " took " << int{chosen.indices[i]};
      }
      EXPECT_EQ(chosen.bytes, GiflibImageBytes(chosen.indices, c.width, c.bits));
    }
  }
}

}  // namespace
