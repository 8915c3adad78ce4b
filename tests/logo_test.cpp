// The logo the intro carries: its header, the way its rows are encoded, its palette, where its
// picture lies and in which colours; and our decode against ImageMagick's.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "pcx/pcx.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"
#include "tests/process.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<int, 3>;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr std::size_t kHeaderBytes = 128;
constexpr int kFillLightest = 146;  // the fill's blues, 146 (light) .. 159 (dark)
constexpr int kFillDarkest = 159;

Bytes Logo() {
  const auto logo = pcx::LogoImage();
  return Bytes(logo.begin(), logo.end());
}

int Word(const Bytes& f, std::size_t offset) {
  return f[offset] | (f[offset + 1] << 8);
}

// One run-length code as it lies in the file.
struct Code {
  std::size_t offset;
  int count;  // 1 for a single pixel stored as itself
  std::uint8_t value;
};

// The file's codes row by row, read here on their own, with the rows' pixels.
struct Rows {
  std::vector<std::vector<Code>> codes;
  std::vector<std::uint8_t> pixels;  // 320 x 200
  std::size_t end = 0;               // offset behind the last row
  std::string error;
};

Rows ReadRows(const Bytes& f) {
  Rows rows;
  std::size_t at = kHeaderBytes;
  for (int y = 0; y < kHeight && rows.error.empty(); ++y) {
    std::vector<Code> row;
    int filled = 0;
    while (filled < kWidth) {
      if (at >= f.size()) {
        rows.error = "the data ends in row " + std::to_string(y);
        break;
      }
      Code code{at, 1, f[at]};
      if (f[at] >= 0xC0) {
        code.count = f[at] & 0x3F;
        code.value = f[at + 1];
        at += 2;
      } else {
        at += 1;
      }
      row.push_back(code);
      filled += code.count;
      for (int i = 0; i < code.count && rows.pixels.size() < (y + 1u) * kWidth; ++i) {
        rows.pixels.push_back(code.value);
      }
    }
    if (filled != kWidth && rows.error.empty()) {
      rows.error = "row " + std::to_string(y) + " holds " + std::to_string(filled) + " pixels";
    }
    rows.codes.push_back(row);
  }
  rows.end = at;
  return rows;
}

TEST(LogoFile, HeaderHoldsItsValues) {
  const Bytes f = Logo();
  ASSERT_GE(f.size(), kHeaderBytes);
  struct Field {
    const char* name;
    std::size_t offset;
    int size;
    int value;
  };
  const Field fields[] = {
      {"manufacturer", 0, 1, 0x0A},
      {"version", 1, 1, 5},
      {"encoding", 2, 1, 1},
      {"bits per pixel", 3, 1, 8},
      {"Xmin", 4, 2, 0},
      {"Ymin", 6, 2, 0},
      {"Xmax", 8, 2, 319},
      {"Ymax", 10, 2, 199},
      {"horizontal resolution", 12, 2, 320},
      {"vertical resolution", 14, 2, 200},
      {"reserved", 64, 1, 0},
      {"planes", 65, 1, 1},
      {"bytes per line", 66, 2, 320},
      {"palette type", 68, 2, 0},
      {"horizontal screen size", 70, 2, 0},
      {"vertical screen size", 72, 2, 0},
  };
  for (const Field& field : fields) {
    const int actual = field.size == 1 ? f[field.offset] : Word(f, field.offset);
    EXPECT_EQ(actual, field.value) << field.name << " at offset " << field.offset;
  }
  for (std::size_t i = 16; i < 64; ++i) {
    EXPECT_TRUE(f[i] == 0x00 || f[i] == 0x57 || f[i] == 0xAB || f[i] == 0xFF)
        << "16-colour palette byte at offset " << i << " is " << int{f[i]};
  }
  for (std::size_t i = 74; i < kHeaderBytes; ++i) {
    EXPECT_EQ(f[i], 0) << "filler at offset " << i;
  }
}

TEST(LogoFile, RowsAreEncodedOneByOneWithRunsOfTwoToSixtyThree) {
  const Bytes f = Logo();
  const Rows rows = ReadRows(f);
  ASSERT_EQ(rows.error, "");
  const Bytes background_row = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xC5, 0};
  for (int y = 0; y < kHeight; ++y) {
    for (const Code& code : rows.codes[y]) {
      if (f[code.offset] >= 0xC0) {
        EXPECT_GE(code.count, 2) << "run code " << int{f[code.offset]} << " at offset "
                                 << code.offset << " (row " << y << ")";
      }
      EXPECT_LT(code.value, 0xC0) << "pixel value at offset " << code.offset << " (row " << y
                                  << ")";
    }
    const auto row = rows.pixels.begin() + y * kWidth;
    if (std::all_of(row, row + kWidth, [](std::uint8_t p) { return p == 0; })) {
      const std::size_t start = rows.codes[y].front().offset;
      EXPECT_EQ(Bytes(f.begin() + start, f.begin() + start + 12), background_row)
          << "background row " << y;
      EXPECT_EQ(rows.codes[y].size(), 6u) << "background row " << y;
    }
  }
  // The marker and the whole palette right behind the last row, and nothing after them.
  ASSERT_LT(rows.end, f.size());
  EXPECT_EQ(f[rows.end], 0x0C);
  EXPECT_EQ(f.size(), rows.end + 1 + 768);
}

class LogoDecoded : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    Boot();
    gfx::VgaInit();
    gfx::SetTarget(gfx::kTargetVirtual);
    const auto logo = pcx::LogoImage();
    pcx::SetPcxSource(logo.data(), static_cast<std::uint32_t>(logo.size()));
    ASSERT_EQ(pcx::ShowPcx(), pcx::kPcxDecoded);
    pixels.assign(gfx::VirtualScreen(), gfx::VirtualScreen() + gfx::kFrameBytes);
  }
  std::uint8_t At(int x, int y) const { return pixels[x + kWidth * y]; }

  std::vector<std::uint8_t> pixels;
};

// The palette as the picture needs it: black and white where the screen needs them, the
// outline's greys and the fill's blues each a ramp from light to dark, the speck a blue as bright
// as the fill around it, the glyphs' rows darkening downwards; and every entry loaded as its
// stored components shifted right by 2.
TEST_F(LogoDecoded, PaletteRampsAsStoredAndAsLoaded) {
  const Bytes f = Logo();
  const std::size_t palette = f.size() - 768;
  auto stored = [&](int entry) {
    return Rgb{f[palette + 3 * entry], f[palette + 3 * entry + 1], f[palette + 3 * entry + 2]};
  };
  auto brightness = [&](int entry) {
    const Rgb c = stored(entry);
    return c[0] + c[1] + c[2];
  };
  for (int entry = 0; entry < 256; ++entry) {
    const Rgb c = stored(entry);
    const auto& loaded = platform::Dac()[entry];
    EXPECT_EQ((Rgb{loaded[0], loaded[1], loaded[2]}), (Rgb{c[0] >> 2, c[1] >> 2, c[2] >> 2}))
        << "entry " << entry << " loaded";
  }
  EXPECT_EQ(stored(0), (Rgb{0, 0, 0})) << "the background";
  EXPECT_EQ(stored(15), (Rgb{255, 255, 255})) << "the text's letters";
  for (int entry = 16; entry <= 24; ++entry) {
    const Rgb c = stored(entry);
    EXPECT_TRUE(c[0] == c[1] && c[1] == c[2]) << "outline entry " << entry << " is not grey";
    if (entry > 16) {
      EXPECT_LT(brightness(entry), brightness(entry - 1)) << "outline entry " << entry;
    }
  }
  for (int entry = kFillLightest; entry <= kFillDarkest; ++entry) {
    const Rgb c = stored(entry);
    EXPECT_TRUE(c[0] == 0 && c[1] == 0 && c[2] > 0) << "fill entry " << entry << " is not blue";
    if (entry > kFillLightest) {
      EXPECT_LT(brightness(entry), brightness(entry - 1)) << "fill entry " << entry;
    }
  }
  const Rgb speck = stored(1);
  EXPECT_TRUE(speck[0] == 0 && speck[1] == 0) << "the speck is not blue";
  EXPECT_TRUE(brightness(1) > brightness(kFillDarkest) && brightness(1) < brightness(kFillLightest))
      << "the speck is a blue of the fill's range";
  for (int entry : {141, 147, 152}) EXPECT_GT(stored(entry)[2], 0) << "glyph entry " << entry;
  EXPECT_GT(brightness(141), brightness(147)) << "the glyphs darken downwards";
  EXPECT_GT(brightness(147), brightness(152)) << "the glyphs darken downwards";
}

TEST_F(LogoDecoded, PictureLiesInsideItsBlockInItsColours) {
  constexpr int kLeft = 77, kRight = 227, kTop = 6, kBottom = 67;
  int min_x = kWidth, max_x = -1, min_y = kHeight, max_y = -1;
  std::set<int> blues;
  int specks = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int p = At(x, y);
      ASSERT_FALSE(p == 15 || (p >= 41 && p <= 47)) << "pixel (" << x << ", " << y << ") is " << p;
      if (p == 0) continue;
      min_x = std::min(min_x, x), max_x = std::max(max_x, x);
      min_y = std::min(min_y, y), max_y = std::max(max_y, y);
      if (x >= 225 && y >= 36 && y <= 50) continue;  // the glyphs, below
      const bool blue = p == 1 || (p >= 146 && p <= 159);
      const bool grey = p >= 16 && p <= 24;
      ASSERT_TRUE(blue || grey) << "pixel (" << x << ", " << y << ") is " << p;
      if (p == 1) ++specks;
      if (blue) {
        blues.insert(p);
        // The fill is outlined: no blue pixel touches the background.
        const int neighbours[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
        for (const auto& n : neighbours) {
          ASSERT_NE(At(n[0], n[1]), 0) << "blue pixel (" << x << ", " << y << ") touches black";
        }
      }
    }
  }
  EXPECT_EQ(min_x, kLeft);
  EXPECT_EQ(max_x, kRight);
  EXPECT_EQ(min_y, kTop);
  EXPECT_EQ(max_y, kBottom);
  EXPECT_GE(blues.size(), 12u) << "the fill is mottled with many blues";
  EXPECT_GT(specks, 0) << "the fill is sprinkled with entry 1";

  // Four 3 x 3 glyphs, shaded 141, 147, 152 from their top row down, one row apart.
  const int shades[3] = {141, 147, 152};
  for (int y = 36; y <= 50; ++y) {
    const int row = (y - 36) % 4;
    bool any = false;
    for (int x = 220; x <= 227; ++x) {
      const int p = At(x, y);
      if (x < 225 || row == 3) {
        EXPECT_EQ(p, 0) << "pixel (" << x << ", " << y << ") beside the glyphs";
      } else if (p != 0) {
        any = true;
        EXPECT_EQ(p, shades[row]) << "glyph pixel (" << x << ", " << y << ")";
      }
    }
    if (row != 3) {
      EXPECT_TRUE(any) << "glyph row " << y << " is empty";
    }
  }
}

// Pixels that break a rule: how many, and the first of them.
struct Misses {
  int count = 0;
  std::string first;
  void Add(int x, int y, int p, const char* what) {
    if (count++ == 0) {
      first = std::string(what) + " (" + std::to_string(x) + ", " + std::to_string(y) + ") is " +
              std::to_string(p);
    }
  }
};

// The sign drawn as chrome lit from the top left, checked the way an eye reads it: the bevel,
// the highlight and the shadow along the letters' rims, the horizon, whole letters and counters.
class LogoDrawing : public LogoDecoded {
 protected:
  static constexpr int kLeft = 77, kNameRight = 219, kTop = 6, kBottom = 67;

  static bool Blue(int p) { return p == 1 || (p >= 146 && p <= 159); }
  static bool Light(int p) { return p >= 16 && p <= 18; }
  static bool Turning(int p) { return p >= 19 && p <= 21; }
  static bool Dark(int p) { return p >= 22 && p <= 24; }
  int AtOr0(int x, int y) const {
    return x < 0 || y < 0 || x >= kWidth || y >= kHeight ? 0 : At(x, y);
  }
  bool BlueWithin3(int x, int y, int dx, int dy) const {
    for (int k = 1; k <= 3; ++k) {
      if (Blue(AtOr0(x + k * dx, y + k * dy))) return true;
    }
    return false;
  }
};

TEST_F(LogoDrawing, BevelIsLightTowardsTheTopLeftAndDarkAway) {
  // The bevel pixels touching the fill, by the side of the fill they lie on: three in four
  // (the rest turn round corners and along the steps of slanted strokes).
  struct Side {
    const char* name;
    int dx, dy;
    bool lit;  // faces the light
  };
  const Side sides[] = {{"above", 0, -1, true},
                        {"to the left of", -1, 0, true},
                        {"below", 0, 1, false},
                        {"to the right of", 1, 0, false}};
  for (const Side& side : sides) {
    int all = 0, as_expected = 0;
    for (int y = kTop; y <= kBottom; ++y) {
      for (int x = kLeft; x <= kNameRight; ++x) {
        const int p = AtOr0(x + side.dx, y + side.dy);
        if (!Blue(At(x, y)) || Blue(p)) continue;
        ++all;
        if (side.lit ? Light(p) : Dark(p)) ++as_expected;
      }
    }
    ASSERT_GT(all, 0) << side.name;
    EXPECT_GE(as_expected * 4, all * 3)
        << "of the " << all << " bevel pixels " << side.name << " the fill, only " << as_expected
        << " are " << (side.lit ? "light (16..18)" : "dark (22..24)");
  }
}

TEST_F(LogoDrawing, HighlightOnTheUpperLeftEdgesShadowOnTheLowerRight) {
  // Coming from the background onto a letter from the left or from above: the one-pixel
  // highlight 16, or a middle grey where the bevel turns. Leaving a letter (or its shadow) into
  // the background to the right or below: the shadow's dark grey, or a turning middle grey.
  int upper_left = 0, highlights = 0, lower_right = 0, shadows = 0;
  Misses misses;
  for (int y = kTop; y <= kBottom; ++y) {
    for (int x = kLeft; x <= kNameRight; ++x) {
      const int p = At(x, y);
      if (p == 0) continue;
      const bool entering = (AtOr0(x - 1, y) == 0 && BlueWithin3(x, y, 1, 0)) ||
                            (AtOr0(x, y - 1) == 0 && BlueWithin3(x, y, 0, 1));
      if (entering) {
        ++upper_left;
        if (p == 16) ++highlights;
        if (p != 16 && !Turning(p)) misses.Add(x, y, p, "upper-left edge");
      }
      if (AtOr0(x + 1, y) == 0 || AtOr0(x, y + 1) == 0) {
        ++lower_right;
        if (p == 23 || p == 24) ++shadows;
        if (p != 23 && p != 24 && !Turning(p)) misses.Add(x, y, p, "lower-right edge");
      }
    }
  }
  EXPECT_EQ(misses.count, 0) << "edge pixels in other colours; the first: " << misses.first;
  EXPECT_GE(highlights * 10, upper_left * 9) << highlights << " of " << upper_left;
  EXPECT_GE(shadows * 10, lower_right * 9) << shadows << " of " << lower_right;
}

TEST_F(LogoDrawing, ChromeHorizonIsOneSharpRowAcrossEveryLetter) {
  // The mean blue of each row (entry 1 counted as the blue between 150 and 151).
  auto shade = [](int p) { return p == 1 ? 150.5 : static_cast<double>(p); };
  std::vector<double> mean(kHeight, 0.0);
  std::vector<int> count(kHeight, 0);
  std::vector<int> horizons;
  int fill_top = kHeight, fill_bottom = -1;
  for (int y = kTop; y <= kBottom; ++y) {
    bool all_darkest = true;
    for (int x = kLeft; x <= kNameRight; ++x) {
      if (!Blue(At(x, y))) continue;
      mean[y] += shade(At(x, y));
      ++count[y];
      all_darkest = all_darkest && At(x, y) == 159;
    }
    if (count[y] == 0) continue;
    mean[y] /= count[y];
    fill_top = std::min(fill_top, y);
    fill_bottom = std::max(fill_bottom, y);
    if (all_darkest) horizons.push_back(y);
  }
  ASSERT_EQ(horizons.size(), 1u) << "rows whose blues are all the darkest";
  const int h = horizons[0];
  EXPECT_LT(h, (fill_top + fill_bottom) / 2) << "the horizon lies above the middle";
  EXPECT_GT(h, fill_top + (fill_bottom - fill_top) / 4) << "but not far above it";
  int letters_crossed = 0;
  for (int x = kLeft; x <= kNameRight; ++x) {
    if (Blue(At(x, h)) && !Blue(At(x - 1, h))) ++letters_crossed;
  }
  EXPECT_GE(letters_crossed, 6) << "stretches of fill on the horizon row " << h;
  // Sky: bright at the top, dark just above the horizon. Ground: bright just below it, dark
  // at the feet. Shades count down the ramp, so brighter is smaller.
  EXPECT_LT(mean[fill_top], mean[h - 1] - 6)
      << "sky: top " << mean[fill_top] << ", above " << mean[h - 1];
  EXPECT_LT(mean[h + 1], mean[h - 1] - 6)
      << "horizon: above " << mean[h - 1] << ", below " << mean[h + 1];
  EXPECT_LT(mean[h + 1], mean[fill_bottom] - 6)
      << "ground: below the horizon " << mean[h + 1] << ", feet " << mean[fill_bottom];
}

TEST_F(LogoDrawing, SolidLettersWithoutCracksAndCountersTwoPixelsWide) {
  Misses cracks;
  for (int y = kTop; y <= kBottom; ++y) {
    for (int x = kLeft; x <= kNameRight; ++x) {
      if (Blue(At(x, y))) continue;
      if ((Blue(At(x - 1, y)) && Blue(At(x + 1, y))) ||
          (Blue(At(x, y - 1)) && Blue(At(x, y + 1)))) {
        cracks.Add(x, y, At(x, y), "a pixel between two of the fill");
      }
    }
  }
  EXPECT_EQ(cracks.count, 0) << "one-pixel cracks in the letters; the first: " << cracks.first;
  // Counters: background not reached from the picture's border, at least 2 pixels wide in every
  // row they cross.
  std::vector<std::uint8_t> outside(pixels.size(), 0);
  std::vector<int> todo = {0};
  outside[0] = 1;
  while (!todo.empty()) {
    const int i = todo.back();
    todo.pop_back();
    const int x = i % kWidth, y = i / kWidth;
    const int next[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& n : next) {
      if (n[0] < 0 || n[1] < 0 || n[0] >= kWidth || n[1] >= kHeight) continue;
      const int j = n[0] + kWidth * n[1];
      if (outside[j] || pixels[j] != 0) continue;
      outside[j] = 1;
      todo.push_back(j);
    }
  }
  int counter_rows = 0;
  Misses narrow;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const int i = x + kWidth * y;
      if (pixels[i] != 0 || outside[i] || (x > 0 && pixels[i - 1] == 0 && !outside[i - 1])) {
        continue;
      }
      int width = 0;
      while (x + width < kWidth && pixels[i + width] == 0 && !outside[i + width]) ++width;
      ++counter_rows;
      if (width < 2) narrow.Add(x, y, width, "the counter's width from");
    }
  }
  EXPECT_GT(counter_rows, 0) << "the O and the R have counters";
  EXPECT_EQ(narrow.count, 0) << "rows of counters under 2 pixels; the first: " << narrow.first;
}

using testing_support::CommandOutput;

TEST_F(LogoDecoded, EqualsImageMagicksDecode) {
  const std::string convert = testing_support::ImageMagickConvert();
  if (convert.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
  const std::string path = std::string(ZORVEX_SOURCE_DIR) + "/pcx/logo.pcx";
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  const Bytes on_disk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(on_disk == Logo()) << "the program carries other bytes than " << path;

  const std::string rgb = CommandOutput(convert + " '" + path + "' -depth 8 rgb:-");
  ASSERT_EQ(rgb.size(), 3u * kWidth * kHeight);
  const auto& palette = pcx::PcxPalette();
  for (int i = 0; i < kWidth * kHeight; ++i) {
    const int index = pixels[i];
    for (int c = 0; c < 3; ++c) {
      const int theirs = static_cast<std::uint8_t>(rgb[3 * i + c]) >> 2;
      ASSERT_EQ(palette[3 * index + c], theirs)
          << "pixel (" << i % kWidth << ", " << i / kWidth << "): ours is entry " << index
          << ", component " << c;
    }
  }

  // The colour map as ImageMagick lists it: "  N: (r,g,b) ...".
  std::istringstream info(CommandOutput(convert + " '" + path + "' -verbose info:-"));
  std::string line;
  std::vector<Rgb> colormap;
  bool in_map = false;
  while (std::getline(info, line)) {
    if (line.find("Colormap:") != std::string::npos) {
      in_map = true;
      continue;
    }
    if (!in_map) continue;
    int n = 0, r = 0, g = 0, b = 0;
    if (std::sscanf(line.c_str(), " %d: (%d,%d,%d)", &n, &r, &g, &b) != 4) break;
    ASSERT_EQ(n, static_cast<int>(colormap.size()));
    colormap.push_back({r, g, b});
  }
  ASSERT_EQ(colormap.size(), 256u);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      ASSERT_EQ(palette[3 * i + c], colormap[i][c] >> 2) << "palette entry " << i;
    }
  }
}

}  // namespace
