// The PCX decoder on small hand-made files: window placement and clipping, rows and their
// padding, run codes, the palette, the refusals and data that ends early; files of many sizes
// against ImageMagick's decode; then the logo the intro carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "gfx/image.h"
#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "pcx/pcx.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"
#include "tests/process.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint8_t kUntouched = 0xEE;  // the surface before a decode
constexpr std::uint32_t kHeader = 128;
constexpr std::uint32_t kTail = 769;  // marker and palette

// The palette bytes of the hand-made files: every value 0..255 occurs, 0..3 and 252..255 too.
std::uint8_t PaletteByte(std::uint32_t k) {
  return static_cast<std::uint8_t>(k + 0x35);
}

struct Window {
  std::uint16_t x_min, y_min, x_max, y_max;
};

// A PCX file: header with the window, one plane and rows as wide as the window (at least one
// byte), the data as given, a marker that is not 0Ch (it is never compared), the palette, then
// `trailer` bytes that a decoder must not take for the palette.
Bytes File(Window w, const Bytes& data, const Bytes& trailer = {}) {
  Bytes f(kHeader, 0);
  f.reserve(kHeader + data.size() + 769 + trailer.size());
  f[0] = 0x0A;
  f[1] = 5;
  f[2] = 1;
  f[3] = 8;
  const std::uint16_t words[] = {w.x_min, w.y_min, w.x_max, w.y_max};
  for (int i = 0; i < 4; ++i) {
    f[4 + 2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
    f[5 + 2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  f[65] = 1;
  const int width = std::max(1, w.x_max - static_cast<std::int16_t>(w.x_min) + 1);
  f[66] = static_cast<std::uint8_t>(width & 0xFF);
  f[67] = static_cast<std::uint8_t>(width >> 8);
  f.insert(f.end(), data.begin(), data.end());
  f.push_back(0x99);
  for (std::uint32_t k = 0; k < 768; ++k) f.push_back(PaletteByte(k));
  f.insert(f.end(), trailer.begin(), trailer.end());
  return f;
}

Bytes Header(std::uint8_t manufacturer, std::uint8_t version, std::uint8_t encoding,
             std::uint8_t bits) {
  Bytes f = File({0, 0, 3, 0}, {1, 2, 3, 4});
  f[0] = manufacturer;
  f[1] = version;
  f[2] = encoding;
  f[3] = bits;
  return f;
}

// The same file with another plane count and bytes per line.
Bytes Layout(Bytes f, std::uint8_t planes, std::uint16_t bytes_per_line) {
  f[65] = planes;
  f[66] = static_cast<std::uint8_t>(bytes_per_line & 0xFF);
  f[67] = static_cast<std::uint8_t>(bytes_per_line >> 8);
  return f;
}

Bytes Cut(Bytes f, std::size_t length) {
  f.resize(length);
  return f;
}

Bytes Repeat(const Bytes& unit, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Pixel {
  int x, y;
  std::uint8_t colour;
};

struct DecodeCase {
  std::string name;
  Bytes file;
  std::uint8_t result;
  std::uint32_t read_index;   // where the decoder stands afterwards
  std::vector<Pixel> pixels;  // the pixels written, in order; all others stay kUntouched
};

std::vector<DecodeCase> Cases() {
  const std::uint32_t t = kHeader + kTail;
  std::vector<Pixel> whole_row;
  for (int x = 0; x < 320; ++x) whole_row.push_back({x, 0, 7});
  std::vector<DecodeCase> cases = {
      {"window away from the corner",
       File({10, 20, 12, 21}, {1, 2, 3, 4, 5, 6}),
       0,
       t + 6,
       {{10, 20, 1}, {11, 20, 2}, {12, 20, 3}, {10, 21, 4}, {11, 21, 5}, {12, 21, 6}}},
      {"a window past the clip limits: every row is read, the clip rectangle drawn",
       File({318, 198, 321, 201}, {1, 2, 3, 4, 5, 6, 7, 8, 0xC8, 9}, Repeat({0x77}, 200)),
       0,
       t + 10,
       {{318, 198, 1}, {319, 198, 2}, {318, 199, 5}, {319, 199, 6}}},
      {"a row 640 wide: the pixels past column 319 are read and dropped",
       File({0, 0, 639, 0}, Repeat({0xFF, 7}, 10) + Bytes{0xCA, 7}), 0, t + 22, whole_row},
      {"rows padded to the bytes per line: the padding is read, never drawn",
       Layout(File({0, 0, 4, 1}, {1, 2, 3, 4, 0xC3, 5, 6, 7, 8, 9, 0x63}), 1, 6),
       0,
       t + 11,
       {{0, 0, 1},
        {1, 0, 2},
        {2, 0, 3},
        {3, 0, 4},
        {4, 0, 5},
        {0, 1, 5},
        {1, 1, 6},
        {2, 1, 7},
        {3, 1, 8},
        {4, 1, 9}}},
      {"Xmin above Xmax: rows take their bytes per line and draw nothing",
       File({5, 0, 3, 2}, {1, 2, 3}),
       0,
       t + 3,
       {}},
      {"Ymin above Ymax: no rows, marker at 128", File({0, 5, 3, 4}, {}, {1, 2, 3}), 0, t, {}},
      {"negative Xmin counts up through the left edge",
       File({0xFFFE, 0, 1, 0}, {1, 2, 3, 4}),
       0,
       t + 4,
       {{0, 0, 3}, {1, 0, 4}}},
      {"negative Ymin: rows above the top are read and dropped",
       File({0, 0xFFFF, 1, 0}, {1, 2, 3, 4}),
       0,
       t + 4,
       {{0, 0, 3}, {1, 0, 4}}},
      {"a run that passes the end of a row goes on at the start of the next",
       File({0, 0, 3, 1}, {0xC6, 9, 10, 0xC3, 11}),
       0,
       t + 5,
       {{0, 0, 9}, {1, 0, 9}, {2, 0, 9}, {3, 0, 9}, {0, 1, 9}, {1, 1, 9}, {2, 1, 10}, {3, 1, 11}}},
      {"a run past the end of the last row ends with it",
       File({316, 0, 319, 0}, {0xC8, 5}),
       0,
       t + 2,
       {{316, 0, 5}, {317, 0, 5}, {318, 0, 5}, {319, 0, 5}}},
      {"a run of count 0 takes its value and draws nothing",
       File({0, 0, 1, 0}, {0xC0, 7, 8, 9}),
       0,
       t + 4,
       {{0, 0, 8}, {1, 0, 9}}},
      {"not a PCX file", Header(0x0B, 5, 1, 8), 1, 4, {}},
      {"not a PCX file, one byte", {0x00}, 1, 1, {}},
      {"version 4", Header(0x0A, 4, 1, 8), 2, 4, {}},
      {"no run-length encoding", Header(0x0A, 5, 0, 8), 2, 4, {}},
      {"4 bits per pixel", Header(0x0A, 5, 1, 4), 2, 4, {}},
      {"three planes (24 bits a pixel)",
       Layout(File({0, 0, 3, 0}, {1, 2, 3, 4}), 3, 4),
       2,
       kHeader,
       {}},
      {"no planes", Layout(File({0, 0, 3, 0}, {1, 2, 3, 4}), 0, 4), 2, kHeader, {}},
      {"bytes per line 0", Layout(File({0, 0, 3, 0}, {1, 2, 3, 4}), 1, 0), 2, kHeader, {}},
      {"bytes per line below the window's width",
       Layout(File({0, 0, 3, 0}, {1, 2, 3, 4}), 1, 3),
       2,
       kHeader,
       {}},
      {"a window wider than any bytes per line",
       Layout(File({0, 0, 0xFFFF, 0}, {1}), 1, 0xFFFF),
       2,
       kHeader,
       {}},
      {"empty", {}, 3, 0, {}},
      {"header cut short", Cut(File({0, 0, 3, 0}, {1, 2, 3, 4}), 20), 3, 20, {}},
      {"data ends inside a row",
       Cut(File({0, 0, 3, 1}, {1, 2, 3, 4, 5}), kHeader + 2),
       3,
       kHeader + 2,
       {{0, 0, 1}, {1, 0, 2}}},
      {"data ends between a run code and its value",
       Cut(File({0, 0, 3, 0}, {1, 0xC3, 2}), kHeader + 2),
       3,
       kHeader + 2,
       {{0, 0, 1}}},
      {"palette cut short",
       Cut(File({0, 0, 1, 0}, {1, 2}), kHeader + 2 + 1 + 700),
       3,
       kHeader + 2 + 1 + 700,
       {{0, 0, 1}, {1, 0, 2}}},
      {"marker missing",
       Cut(File({0, 0, 1, 0}, {1, 2}), kHeader + 2),
       3,
       kHeader + 2,
       {{0, 0, 1}, {1, 0, 2}}},
  };
  // Over 65,536 bytes: a 16-bit index would wrap back into the header before the palette.
  Bytes zero_runs = Repeat({0xC0, 0x21}, 40000);
  zero_runs.push_back(6);
  cases.push_back({"over 65,536 bytes the index does not wrap",
                   File({0, 0, 0, 0}, zero_runs),
                   0,
                   t + 80001,
                   {{0, 0, 6}}});
  return cases;
}

class PcxDecoderTest : public testing_support::MachineTest {
 protected:
  void SetUp() override {
    Boot();
    gfx::VgaInit();
    gfx::SetTarget(gfx::kTargetVirtual);
  }

  // A known surface and DAC, different from anything a decode loads.
  void Prepare() {
    gfx::ClearTarget(kUntouched);
    for (int i = 0; i < 256; ++i) {
      gfx::SetColor(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i % 61), 17,
                    static_cast<std::uint8_t>(63 - i % 64));
    }
  }

  // Decodes from an exact-size heap copy, so that AddressSanitizer sees any read past the end.
  std::uint8_t Decode(const Bytes& file) {
    copy_ = std::make_unique<std::uint8_t[]>(file.size());
    if (!file.empty()) std::memcpy(copy_.get(), file.data(), file.size());
    pcx::SetPcxSource(copy_.get(), static_cast<std::uint32_t>(file.size()));
    return pcx::ShowPcx();
  }

  std::unique_ptr<std::uint8_t[]> copy_;
};

std::string FirstDifference(const std::vector<std::uint8_t>& expected, const std::uint8_t* actual) {
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != actual[i]) {
      return "pixel (" + std::to_string(i % 320) + ", " + std::to_string(i / 320) + "): expected " +
             std::to_string(expected[i]) + ", got " + std::to_string(actual[i]);
    }
  }
  return "";
}

TEST_F(PcxDecoderTest, HandMadeFiles) {
  for (const DecodeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    Prepare();
    const platform::DacTable dac_before = platform::Dac();
    const std::array<std::uint8_t, 768> palette_before = pcx::PcxPalette();

    EXPECT_EQ(Decode(c.file), c.result);
    EXPECT_EQ(pcx::PcxReadIndex(), c.read_index);

    std::vector<std::uint8_t> expected(gfx::kFrameBytes, kUntouched);
    for (const Pixel& p : c.pixels) expected[p.x + 320 * p.y] = p.colour;
    EXPECT_EQ(FirstDifference(expected, gfx::VirtualScreen()), "");
    EXPECT_EQ(gfx::VirtualScreen()[gfx::kFrameBytes], 0) << "a spare byte behind the frame";

    if (c.result == pcx::kPcxDecoded) {
      for (std::uint32_t k = 0; k < 768; ++k) {
        const auto loaded = static_cast<std::uint8_t>(PaletteByte(k) >> 2);
        ASSERT_EQ(pcx::PcxPalette()[k], loaded) << "palette byte " << k;
        ASSERT_EQ(platform::Dac()[k / 3][k % 3], loaded) << "DAC entry " << k / 3;
      }
    } else {
      EXPECT_TRUE(platform::Dac() == dac_before) << "the DAC changed";
      EXPECT_TRUE(pcx::PcxPalette() == palette_before) << "the palette changed";
    }
  }
}

TEST_F(PcxDecoderTest, PaletteBytesLoseTheirLowTwoBits) {
  Bytes file = File({0, 0, 0, 0}, {1});
  const std::size_t palette = kHeader + 1 + 1;
  const std::uint8_t stored[] = {0, 1, 2, 3, 252, 253, 254, 255, 0x80};
  std::copy(std::begin(stored), std::end(stored), file.begin() + palette);
  ASSERT_EQ(Decode(file), pcx::kPcxDecoded);
  const platform::DacTable& dac = platform::Dac();
  EXPECT_EQ(dac[0], (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(dac[1], (std::array<std::uint8_t, 3>{0, 63, 63}));
  EXPECT_EQ(dac[2], (std::array<std::uint8_t, 3>{63, 63, 32}));
}

TEST_F(PcxDecoderTest, PaletteGoesToTheDacInOneBlockLoad) {
  Prepare();
  testing_support::ClearLog();
  ASSERT_EQ(Decode(File({0, 0, 1, 0}, {1, 2})), pcx::kPcxDecoded);
  const std::vector<std::string> log = LogText();
  ASSERT_EQ(log.size(), 1u) << (log.empty() ? "" : log.front());
  const platform::LogEntry& entry = testing_support::Log().front();
  EXPECT_EQ(entry.kind, platform::LogKind::kInterrupt);
  EXPECT_EQ(entry.number, platform::kIntVideo);
  EXPECT_EQ(entry.in.ax, 0x1012);
  EXPECT_EQ(entry.in.bx, 0);
  EXPECT_EQ(entry.in.cx, 256);
}

TEST_F(PcxDecoderTest, PixelsGoToTheDrawTargetOnly) {
  gfx::SetTarget(gfx::kTargetDisplay);
  gfx::ClearTarget(kUntouched);
  gfx::SetTarget(gfx::kTargetVirtual);
  gfx::ClearTarget(kUntouched);
  gfx::SetTarget(gfx::kTargetDisplay);
  ASSERT_EQ(Decode(File({0, 0, 1, 0}, {1, 2})), pcx::kPcxDecoded);
  EXPECT_EQ(gfx::DrawTarget(), platform::DisplayMemory());
  EXPECT_EQ(platform::DisplayMemory()[1], 2);
  EXPECT_EQ(gfx::VirtualScreen()[1], kUntouched);
}

// Files as other programs write them, decoded by us and by ImageMagick: ImageMagick's own
// 8-bit files of odd, wider- and taller-than-screen sizes, and files written here with padded
// rows or with runs that go on from one row to the next (ImageMagick reads both).

using testing_support::CommandOutput;

Bytes ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A picture of w x h palette indices that changes along both axes and across rows, with 200
// colours in use.
std::uint8_t PatternIndex(int x, int y) {
  return static_cast<std::uint8_t>((x * 7 + y * 13 + (x * y) / 17) % 200);
}

// The 8-bit PCX this test writes: rows `bytes_per_line` long, padding of colour 0xEE, either
// encoded row by row or as one stream whose runs go on across rows; the marker and palette
// (index i is red 4i, green 255 - i, blue i * 37) behind them.
Bytes WritePcx(int w, int h, int bytes_per_line, bool runs_across_rows) {
  Bytes f(kHeader, 0);
  f[0] = 0x0A;
  f[1] = 5;
  f[2] = 1;
  f[3] = 8;
  const int words[] = {0, 0, w - 1, h - 1, 72, 72};
  for (int i = 0; i < 6; ++i) {
    f[4 + 2 * i] = static_cast<std::uint8_t>(words[i] & 0xFF);
    f[5 + 2 * i] = static_cast<std::uint8_t>(words[i] >> 8);
  }
  f[65] = 1;
  f[66] = static_cast<std::uint8_t>(bytes_per_line & 0xFF);
  f[67] = static_cast<std::uint8_t>(bytes_per_line >> 8);
  f[68] = 1;
  // Pixel values 0..199 and the padding: runs of equal bytes (63 at most), and a run code for
  // a value of C0h or more.
  Bytes pending;
  auto flush = [&] {
    for (std::size_t i = 0; i < pending.size();) {
      std::size_t n = 1;
      while (i + n < pending.size() && n < 63 && pending[i + n] == pending[i]) ++n;
      if (n > 1 || pending[i] >= 0xC0) f.push_back(static_cast<std::uint8_t>(0xC0 | n));
      f.push_back(pending[i]);
      i += n;
    }
    pending.clear();
  };
  for (int y = 0; y < h; ++y) {
    // Every third row is one colour, so that long runs meet the row's end.
    for (int x = 0; x < bytes_per_line; ++x) {
      pending.push_back(x >= w ? 0xEE : y % 3 == 0 ? PatternIndex(0, y) : PatternIndex(x, y));
    }
    if (!runs_across_rows) flush();
  }
  flush();
  f.push_back(0x0C);
  for (int i = 0; i < 256; ++i) {
    f.push_back(static_cast<std::uint8_t>(4 * i));
    f.push_back(static_cast<std::uint8_t>(255 - i));
    f.push_back(static_cast<std::uint8_t>(i * 37));
  }
  return f;
}

class PcxAgainstImageMagick : public PcxDecoderTest {
 protected:
  void SetUp() override {
    PcxDecoderTest::SetUp();
    magick_ = testing_support::ImageMagickConvert();
    if (magick_.empty()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    dir_ = std::filesystem::temp_directory_path() /
           ("zorvex-pcx-" + std::to_string(::getpid()) + "-" +
            testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }

  // ImageMagick's PCX of the pattern picture, from a PPM of its colours.
  Bytes MagickPcx(int w, int h, const std::string& type) {
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int i = PatternIndex(x, y);
        ppm += static_cast<char>(i * 37 % 256);
        ppm += static_cast<char>(i * 91 % 256);
        ppm += static_cast<char>(i * 53 % 256);
      }
    }
    const auto in = dir_ / "pattern.ppm", out = dir_ / "magick.pcx";
    std::ofstream(in, std::ios::binary) << ppm;
    const std::string command =
        magick_ + " '" + in.string() + "' -type " + type + " '" + out.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return ReadFile(out);
  }

  // Decodes the file ourselves and has ImageMagick decode it; every pixel of the picture that
  // falls on the screen must show the same colour (6-bit), every other pixel stay untouched, and
  // the palette come from the file's last 768 bytes.
  void ExpectSameAsMagick(const Bytes& file, int w, int h) {
    const auto path = dir_ / "compare.pcx";
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(file.data()),
               static_cast<std::streamsize>(file.size()));
    const std::string rgb = CommandOutput(magick_ + " '" + path.string() + "' -depth 8 rgb:-");
    ASSERT_EQ(rgb.size(), 3u * w * h) << "ImageMagick's decode";

    Prepare();
    ASSERT_EQ(Decode(file), pcx::kPcxDecoded);
    EXPECT_EQ(pcx::PcxReadIndex(), file.size()) << "the palette lies behind the last row";
    const auto& palette = pcx::PcxPalette();
    for (std::size_t k = 0; k < 768; ++k) {
      ASSERT_EQ(palette[k], file[file.size() - 768 + k] >> 2) << "palette byte " << k;
    }
    const std::uint8_t* frame = gfx::VirtualScreen();
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const std::uint8_t ours = frame[x + 320 * y];
        if (x >= w || y >= h) {
          ASSERT_EQ(ours, kUntouched) << "pixel (" << x << ", " << y << ") outside the picture";
          continue;
        }
        for (int c = 0; c < 3; ++c) {
          const int theirs = static_cast<std::uint8_t>(rgb[3 * (x + w * y) + c]) >> 2;
          ASSERT_EQ(palette[3 * ours + c], theirs)
              << "pixel (" << x << ", " << y << "): ours is entry " << int{ours} << ", component "
              << c;
        }
      }
    }
  }

  std::string magick_;
  std::filesystem::path dir_;
};

TEST_F(PcxAgainstImageMagick, ItsOwnFilesOfManySizes) {
  struct Size {
    int w, h;
  };
  const Size sizes[] = {{5, 4}, {319, 199}, {320, 200}, {641, 401}, {320, 401}, {641, 3}};
  for (const Size& size : sizes) {
    SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
    const Bytes file = MagickPcx(size.w, size.h, "Palette");
    ASSERT_GT(file.size(), kHeader + 769u);
    ASSERT_EQ(file[65], 1) << "one plane";
    ExpectSameAsMagick(file, size.w, size.h);
  }
}

TEST_F(PcxAgainstImageMagick, PaddedRowsAndRunsAcrossRows) {
  struct Case {
    int w, h, bytes_per_line;
    bool runs_across_rows;
  };
  const Case cases[] = {{5, 4, 6, false},      {5, 4, 6, true},      {641, 401, 642, false},
                        {641, 401, 642, true}, {37, 23, 40, true},   {320, 201, 320, true},
                        {3, 250, 64, false},   {200, 120, 200, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + ", bytes per line " +
                 std::to_string(c.bytes_per_line) +
                 (c.runs_across_rows ? ", runs across rows" : ", rows apart"));
    ExpectSameAsMagick(WritePcx(c.w, c.h, c.bytes_per_line, c.runs_across_rows), c.w, c.h);
  }
}

// A 24-bit file (three planes of 8 bits) is not a variant we decode: result 2, nothing drawn,
// the colours as they were.
TEST_F(PcxAgainstImageMagick, TrueColourFileIsRefused) {
  const Bytes file = MagickPcx(41, 9, "TrueColor");
  ASSERT_GT(file.size(), kHeader);
  ASSERT_EQ(file[65], 3) << "ImageMagick wrote three planes";
  Prepare();
  const platform::DacTable dac_before = platform::Dac();
  EXPECT_EQ(Decode(file), pcx::kPcxUnsupported);
  EXPECT_EQ(FirstDifference(std::vector<std::uint8_t>(gfx::kFrameBytes, kUntouched),
                            gfx::VirtualScreen()),
            "");
  EXPECT_TRUE(platform::Dac() == dac_before) << "the DAC changed";
}

TEST_F(PcxDecoderTest, TheLogoFillsTheFrameAndMakesTextWhite) {
  Prepare();
  const auto logo = pcx::LogoImage();
  EXPECT_EQ(Decode(Bytes(logo.begin(), logo.end())), pcx::kPcxDecoded);
  EXPECT_EQ(pcx::PcxReadIndex(), logo.size()) << "every byte of the file, and no more";
  const std::uint8_t* frame = gfx::VirtualScreen();
  const auto* left = std::find(frame, frame + gfx::kFrameBytes, kUntouched);
  EXPECT_EQ(left, frame + gfx::kFrameBytes)
      << "pixel (" << (left - frame) % 320 << ", " << (left - frame) / 320 << ") not written";
  EXPECT_EQ(platform::Dac()[0], (std::array<std::uint8_t, 3>{0, 0, 0}));
  EXPECT_EQ(platform::Dac()[15], (std::array<std::uint8_t, 3>{63, 63, 63}));
}

}  // namespace
