// The PCX decoder on small hand-made files: window placement and clipping, run codes, the
// palette, the refusals and data that ends early; then the logo the intro carries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "gfx/surfaces.h"
#include "gfx/video.h"
#include "pcx/pcx.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"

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

// A PCX file: header with the window, the data as given, a marker that is not 0Ch (it is never
// compared), the palette, then `trailer` bytes that a decoder must not take for the palette.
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

Bytes Cut(Bytes f, std::size_t length) {
  f.resize(length);
  return f;
}

Bytes Repeat(const Bytes& unit, int times) {
  Bytes out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), unit.begin(), unit.end());
  return out;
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
      {"window past the clip limits is cut before decoding",
       File({318, 198, 400, 300}, {1, 2, 3, 4}, Repeat({0x77}, 200)),
       0,
       t + 4,
       {{318, 198, 1}, {319, 198, 2}, {318, 199, 3}, {319, 199, 4}}},
      {"Xmax FFFFh is a large unsigned value, cut to 319",
       File({0, 0, 0xFFFF, 0}, {0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xFF, 7, 0xC5, 7}), 0, t + 12,
       whole_row},
      {"Xmin above Xmax: rows take no data", File({5, 0, 3, 2}, {}), 0, t, {}},
      {"Ymin above Ymax after the cut: no rows, marker at 128",
       File({0, 210, 3, 500}, {}, {1, 2, 3}),
       0,
       t,
       {}},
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
      {"a run goes on past Xmax on the same row",
       File({0, 0, 3, 1}, {0xC6, 9, 10, 0xC3, 11}),
       0,
       t + 5,
       {{0, 0, 9},
        {1, 0, 9},
        {2, 0, 9},
        {3, 0, 9},
        {4, 0, 9},
        {5, 0, 9},
        {0, 1, 10},
        {1, 1, 11},
        {2, 1, 11},
        {3, 1, 11}}},
      {"a run past the right edge is dropped, not wrapped",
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
