// Display memory through the DAC into window pixels: colours, blends, bars, and only the
// changed part redone.
#include "host/scaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace host {
namespace {

// Every window pixel starts as this value, so a pixel that still holds it after an update was
// never written; OnlyWhatChangedIsRedone relies on this to catch writes outside the reported
// rectangle.
constexpr std::uint32_t kSentinel = 0xDEADBEEF;

// Packs as 0x00RRGGBB with no alpha, the form these tests expect from the empty layout that Open
// passes to SetTarget.
std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

class ScalerTest : public testing::Test {
 protected:
  // The vector is refilled before SetTarget because assign may move its storage, and the scaler
  // must point at the current buffer; the pitch is in bytes, four per pixel.
  void Open(Size window, Aspect aspect = Aspect::k4x3) {
    size = window;
    pixels.assign(static_cast<std::size_t>(window.width) * window.height, kSentinel);
    scaler.SetTarget(pixels.data(), window.width * 4, ComputeGeometry(window, aspect), {});
  }
  std::uint32_t At(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * size.width + x];
  }
  void SetDac(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    dac[static_cast<std::size_t>(index)] = {r, g, b};
  }
  const std::vector<Rect>& Update() { return scaler.Update(display.data(), dac); }
  void Poke(int x, int y, std::uint8_t colour) {
    display[static_cast<std::size_t>(y * 320 + x)] = colour;
  }

  Size size;
  std::vector<std::uint32_t> pixels;
  std::vector<std::uint8_t> display = std::vector<std::uint8_t>(platform::kDisplayBytes, 0);
  platform::DacTable dac{};
  Scaler scaler;
};

// The expected values match v × 255 / 63 rounded to nearest: 32 gives 129.5, so 130; 62 gives
// 250.95, so 251.
TEST(DacTo8Bit, SixBitsToEight) {
  const struct {
    std::uint8_t in, out;
  } cases[] = {{0, 0}, {1, 4}, {32, 130}, {62, 251}, {63, 255}};
  for (const auto& c : cases) EXPECT_EQ(DacTo8Bit(c.in), c.out) << "DAC value " << int(c.in);
}

// The weight is out of 256 and goes to the second pixel: 200 red with weight 64 keeps 200 × 192 /
// 256 = 150 and gives blue 200 × 64 / 256 = 50; 255 × 128 / 256 = 127.5 is truncated to 127.
TEST(BlendPixels, ChannelByChannel) {
  EXPECT_EQ(BlendPixels(Rgb(255, 0, 100), Rgb(255, 0, 100), 77), Rgb(255, 0, 100));
  EXPECT_EQ(BlendPixels(Rgb(0, 0, 0), Rgb(255, 255, 255), 128), Rgb(127, 127, 127));
  EXPECT_EQ(BlendPixels(Rgb(200, 0, 0), Rgb(0, 0, 200), 64), Rgb(150, 0, 50));
  EXPECT_EQ(BlendPixels(0xFF000000u, 0xFF000000u, 200), 0xFF000000u);  // alpha kept
}

TEST_F(ScalerTest, SolidBlocksBlendsAndBars) {
  // (800 − 720) / 2 = 40, and 960 / 320 = 3 exactly, so columns never blend while each source row
  // spans 3.6 window rows.
  Open({960, 800});  // picture 960x720 at y = 40, black bars above and below
  SetDac(1, 63, 0, 0);
  SetDac(2, 0, 0, 63);
  for (int x = 0; x < 320; ++x) {
    Poke(x, 0, 1);
    Poke(x, 1, 2);
  }
  const std::vector<Rect> rects = Update();
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (Rect{0, 0, 960, 800}));
  for (int y = 0; y < 40; ++y) ASSERT_EQ(At(480, y), 0u) << "bar row " << y;
  for (int y = 760; y < 800; ++y) ASSERT_EQ(At(480, y), 0u) << "bar row " << y;
  // Source row 0 covers window rows 40..43.6: three red rows, then a blend 60 % red, 40 % blue.
  for (int y = 40; y < 43; ++y) EXPECT_EQ(At(0, y), Rgb(255, 0, 0)) << "row " << y;
  // Row 43 is 0.6 row 0 and 0.4 row 1, and 0.4 × 256 = 102.4 gives weight 102 toward blue.
  EXPECT_EQ(At(0, 43), BlendPixels(Rgb(255, 0, 0), Rgb(0, 0, 255), 102));
  for (int y = 44; y < 47; ++y) EXPECT_EQ(At(959, y), Rgb(0, 0, 255)) << "row " << y;
  // Source row 1 ends at 47.2, so window row 47 is 0.2 blue and 0.8 black row 2, which gives 0.8 ×
  // 256 = 204.8, or 205.
  EXPECT_EQ(At(959, 47), BlendPixels(Rgb(0, 0, 255), 0, 205));
  EXPECT_EQ(At(500, 48), 0u);
}

TEST_F(ScalerTest, OnlyWhatChangedIsRedone) {
  Open({960, 720});
  SetDac(7, 63, 63, 63);
  // The first update draws the whole window, so the second has nothing left to redo.
  Update();
  EXPECT_TRUE(Update().empty()) << "nothing changed";

  // The pixels are refilled so that only what the next update writes can differ from the sentinel.
  std::fill(pixels.begin(), pixels.end(), kSentinel);
  Poke(100, 50, 7);
  const std::vector<Rect> rects = Update();
  // Source row 50 covers window rows 180..183.6 (183 blends with row 51); column 100 is 300..302.
  ASSERT_EQ(rects.size(), 1u);
  EXPECT_EQ(rects[0], (Rect{300, 180, 3, 4}))
      << rects[0].x << "," << rects[0].y << " " << rects[0].width << "x" << rects[0].height;
  for (int y = 0; y < 720; ++y) {
    for (int x = 0; x < 960; ++x) {
      const bool inside = x >= 300 && x < 303 && y >= 180 && y < 184;
      if (!inside) {
        ASSERT_EQ(At(x, y), kSentinel) << "wrote outside the change at " << x << "," << y;
      }
    }
  }
  EXPECT_EQ(At(301, 181), Rgb(255, 255, 255));

  // A palette change recolours everything.
  SetDac(7, 0, 63, 0);
  // Any DAC change can recolour pixels anywhere, so the result is one rectangle covering the whole
  // window.
  const std::vector<Rect> all = Update();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (Rect{0, 0, 960, 720}));
  EXPECT_EQ(At(301, 181), Rgb(0, 255, 0));
}

TEST_F(ScalerTest, SeparateChangesGiveSeparateRectangles) {
  // At 640x480, each source column is 2 pixels and each source row is 2.4, so x 10 maps to 20, x
  // 300 maps to 600, and row 10 covers rows 24..26.4, which places (21, 25) fully inside.
  Open({640, 480});
  SetDac(3, 10, 20, 30);
  Update();
  Poke(10, 10, 3);
  Poke(300, 150, 3);
  const std::vector<Rect> rects = Update();
  ASSERT_EQ(rects.size(), 2u);
  EXPECT_EQ(rects[0].x, 20);
  EXPECT_EQ(rects[1].x, 600);
  EXPECT_EQ(At(21, 25), Rgb(DacTo8Bit(10), DacTo8Bit(20), DacTo8Bit(30)));
}

}  // namespace
}  // namespace host
