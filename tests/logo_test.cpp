// The logo the intro carries: its header, the way its rows are encoded, its palette, where its
// picture lies and in which colours; and our decode against ImageMagick's.
#include <gtest/gtest.h>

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

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rgb = std::array<int, 3>;

constexpr int kWidth = 320;
constexpr int kHeight = 200;
constexpr std::size_t kHeaderBytes = 128;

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

TEST_F(LogoDecoded, PaletteEntriesAsStoredAndAsLoaded) {
  const Bytes f = Logo();
  const std::size_t palette = f.size() - 768;
  struct Entry {
    int index;
    Rgb stored;
    Rgb loaded;
  };
  const Entry entries[] = {
      {0, {0, 0, 0}, {0, 0, 0}},           {1, {0, 0, 171}, {0, 0, 42}},
      {15, {255, 255, 255}, {63, 63, 63}}, {16, {239, 239, 239}, {59, 59, 59}},
      {17, {223, 223, 223}, {55, 55, 55}}, {18, {211, 211, 211}, {52, 52, 52}},
      {19, {195, 195, 195}, {48, 48, 48}}, {20, {183, 183, 183}, {45, 45, 45}},
      {21, {171, 171, 171}, {42, 42, 42}}, {22, {155, 155, 155}, {38, 38, 38}},
      {23, {143, 143, 143}, {35, 35, 35}}, {24, {127, 127, 127}, {31, 31, 31}},
      {141, {67, 67, 255}, {16, 16, 63}},  {146, {0, 0, 227}, {0, 0, 56}},
      {147, {0, 0, 215}, {0, 0, 53}},      {148, {0, 0, 203}, {0, 0, 50}},
      {149, {0, 0, 191}, {0, 0, 47}},      {150, {0, 0, 179}, {0, 0, 44}},
      {151, {0, 0, 167}, {0, 0, 41}},      {152, {0, 0, 155}, {0, 0, 38}},
      {153, {0, 0, 139}, {0, 0, 34}},      {154, {0, 0, 127}, {0, 0, 31}},
      {155, {0, 0, 115}, {0, 0, 28}},      {156, {0, 0, 103}, {0, 0, 25}},
      {157, {0, 0, 91}, {0, 0, 22}},       {158, {0, 0, 79}, {0, 0, 19}},
      {159, {0, 0, 67}, {0, 0, 16}},
  };
  for (const Entry& e : entries) {
    for (int c = 0; c < 3; ++c) {
      EXPECT_EQ(f[palette + 3 * e.index + c], e.stored[c]) << "stored entry " << e.index;
      EXPECT_EQ(platform::Dac()[e.index][c], e.loaded[c]) << "loaded entry " << e.index;
    }
  }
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

// What a shell command writes on its standard output.
std::string CommandOutput(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

TEST_F(LogoDecoded, EqualsImageMagicksDecode) {
  if (std::system("command -v convert >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "ImageMagick's convert is not installed";
  }
  const std::string path = std::string(ZORVEX_SOURCE_DIR) + "/pcx/logo.pcx";
  std::ifstream file(path, std::ios::binary);
  ASSERT_TRUE(file) << path;
  const Bytes on_disk{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_TRUE(on_disk == Logo()) << "the program carries other bytes than " << path;

  const std::string rgb = CommandOutput("convert '" + path + "' -depth 8 rgb:-");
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
  std::istringstream info(CommandOutput("convert '" + path + "' -verbose info:-"));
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
