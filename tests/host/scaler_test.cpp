// Display memory through the DAC into window pixels: colours, blends, bars, and only the
// changed part redone.
#include "host/scaler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace host {
namespace {

constexpr std::uint32_t kSentinel = 0xDEADBEEF;

std::uint32_t Rgb(int r, int g, int b) {
  return static_cast<std::uint32_t>(r << 16 | g << 8 | b);
}

class ScalerTest : public testing::Test {
 protected:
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

TEST(DacTo8Bit, SixBitsToEight) {
  const struct {
    std::uint8_t in, out;
  } cases[] = {{0, 0}, {1, 4}, {32, 130}, {62, 251}, {63, 255}};
  for (const auto& c : cases) EXPECT_EQ(DacTo8Bit(c.in), c.out) << "DAC value " << int(c.in);
}

TEST(BlendPixels, ChannelByChannel) {
  EXPECT_EQ(BlendPixels(Rgb(255, 0, 100), Rgb(255, 0, 100), 77), Rgb(255, 0, 100));
  EXPECT_EQ(BlendPixels(Rgb(0, 0, 0), Rgb(255, 255, 255), 128), Rgb(127, 127, 127));
  EXPECT_EQ(BlendPixels(Rgb(200, 0, 0), Rgb(0, 0, 200), 64), Rgb(150, 0, 50));
  EXPECT_EQ(BlendPixels(0xFF000000u, 0xFF000000u, 200), 0xFF000000u);  // alpha kept
}

TEST_F(ScalerTest, SolidBlocksBlendsAndBars) {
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
  EXPECT_EQ(At(0, 43), BlendPixels(Rgb(255, 0, 0), Rgb(0, 0, 255), 102));
  for (int y = 44; y < 47; ++y) EXPECT_EQ(At(959, y), Rgb(0, 0, 255)) << "row " << y;
  EXPECT_EQ(At(959, 47), BlendPixels(Rgb(0, 0, 255), 0, 205));
  EXPECT_EQ(At(500, 48), 0u);
}

TEST_F(ScalerTest, OnlyWhatChangedIsRedone) {
  Open({960, 720});
  SetDac(7, 63, 63, 63);
  Update();
  EXPECT_TRUE(Update().empty()) << "nothing changed";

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
  const std::vector<Rect> all = Update();
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0], (Rect{0, 0, 960, 720}));
  EXPECT_EQ(At(301, 181), Rgb(0, 255, 0));
}

TEST_F(ScalerTest, SeparateChangesGiveSeparateRectangles) {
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

// A window of any size, 1x1 up: the scaler writes inside the window alone, and what it redraws
// for a change is what a full redraw of the same display shows. A picture narrower or lower
// than the source skips source columns and rows; changes that fall on skipped ones draw
// nothing. The target has a guard ring one pixel wide around the window.
class AnySizeTest : public testing::Test {
 protected:
  static constexpr std::uint32_t kGuard = 0xA5A5A5A5u;

  void Open(Size window, Aspect aspect) {
    size = window;
    pitch = window.width + 2;
    target.assign(static_cast<std::size_t>(pitch) * (window.height + 2), kGuard);
    fresh.assign(static_cast<std::size_t>(window.width) * window.height, 0);
    geometry = ComputeGeometry(window, aspect);
    scaler.SetTarget(target.data() + pitch + 1, pitch * 4, geometry, {});
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<std::uint8_t>(i & 63);
      dac[static_cast<std::size_t>(i)] = {v, static_cast<std::uint8_t>(63 - v),
                                          static_cast<std::uint8_t>(i >> 2)};
    }
    // Every source pixel differs from its neighbours, so that a blend shows both.
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x)
        display[static_cast<std::size_t>(y * 320 + x)] = (x + 3 * y) & 0xFF;
    }
  }

  // One update; false (with the failure recorded) when it gave a rectangle outside the window
  // or wrote into the guard ring.
  bool UpdateAndCheck(const std::string& what) {
    const std::vector<Rect> rects = scaler.Update(display.data(), dac);
    for (const Rect& r : rects) {
      if (r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 || r.x + r.width > size.width ||
          r.y + r.height > size.height) {
        ADD_FAILURE() << what << ": rectangle " << r.x << "," << r.y << " " << r.width << "x"
                      << r.height << " is not inside the " << size.width << "x" << size.height
                      << " window";
        return false;
      }
    }
    for (int x = -1; x <= size.width; ++x) {
      for (const int y : {-1, size.height}) {
        if (Target(x, y) != kGuard) {
          ADD_FAILURE() << what << ": wrote outside the window at " << x << "," << y;
          return false;
        }
      }
    }
    for (int y = 0; y < size.height; ++y) {
      for (const int x : {-1, size.width}) {
        if (Target(x, y) != kGuard) {
          ADD_FAILURE() << what << ": wrote outside the window at " << x << "," << y;
          return false;
        }
      }
    }
    return true;
  }

  // The window as a full redraw of the same display shows it.
  bool SameAsFullRedraw(const std::string& what) {
    Scaler full;
    full.SetTarget(fresh.data(), size.width * 4, geometry, {});
    full.Update(display.data(), dac);
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width; ++x) {
        const std::uint32_t want = fresh[static_cast<std::size_t>(y) * size.width + x];
        if (Target(x, y) != want) {
          ADD_FAILURE() << what << ": window pixel " << x << "," << y << " is " << std::hex
                        << Target(x, y) << ", a full redraw gives " << want;
          return false;
        }
      }
    }
    return true;
  }

  std::uint32_t Target(int x, int y) const {
    return target[static_cast<std::size_t>(y + 1) * pitch + (x + 1)];
  }

  // Changes source columns x0..x1 of rows y0..y1.
  void Change(int x0, int x1, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = x0; x <= x1; ++x) display[static_cast<std::size_t>(y * 320 + x)] ^= 0x55;
    }
  }

  // The whole picture, then changes at the edges and at single columns and rows that a small
  // picture may skip, and runs whose ends both fall on skipped ones; the window is compared
  // with a full redraw at the end (a wrong partial redraw stays wrong: the changes that come
  // later lie mostly elsewhere).
  void Exercise() {
    if (!UpdateAndCheck("first frame")) return;
    const struct {
      int x0, x1, y0, y1;
    } changes[] = {
        {0, 0, 0, 0},       {319, 319, 199, 199}, {1, 1, 1, 1},     {318, 318, 198, 198},
        {157, 157, 99, 99}, {1, 318, 50, 50},     {3, 5, 2, 197},   {100, 219, 120, 122},
        {158, 158, 0, 0},   {161, 163, 77, 77},   {317, 319, 3, 4},
    };
    std::string what;
    for (const auto& c : changes) {
      Change(c.x0, c.x1, c.y0, c.y1);
      what = "after the change of columns " + std::to_string(c.x0) + ".." + std::to_string(c.x1) +
             ", rows " + std::to_string(c.y0) + ".." + std::to_string(c.y1);
      if (!UpdateAndCheck(what)) return;
    }
    SameAsFullRedraw(what);
  }

  Size size;
  int pitch = 0;
  Geometry geometry;
  std::vector<std::uint32_t> target;
  std::vector<std::uint32_t> fresh;
  std::vector<std::uint8_t> display = std::vector<std::uint8_t>(platform::kDisplayBytes, 0);
  platform::DacTable dac{};
  Scaler scaler;
};

TEST_F(AnySizeTest, EveryWidthFromOneTo321) {
  for (int width = 1; width <= 321; ++width) {
    SCOPED_TRACE(testing::Message() << width << "x240");
    Open({width, 240}, Aspect::k4x3);
    Exercise();
    if (HasFailure()) return;
  }
}

TEST_F(AnySizeTest, EveryHeightFromOneTo321) {
  for (int height = 1; height <= 321; ++height) {
    SCOPED_TRACE(testing::Message() << "320x" << height);
    Open({320, height}, Aspect::k4x3);
    Exercise();
    if (HasFailure()) return;
  }
}

TEST_F(AnySizeTest, SizesAroundTheEdges) {
  const int sides[] = {1, 2, 3, 159, 160, 161, 199, 200, 201, 239, 240, 241, 319, 320, 321};
  for (const Aspect aspect : {Aspect::k4x3, Aspect::kSquare}) {
    for (const int width : sides) {
      for (const int height : sides) {
        SCOPED_TRACE(testing::Message()
                     << width << "x" << height << (aspect == Aspect::kSquare ? " square" : " 4:3"));
        Open({width, height}, aspect);
        Exercise();
        if (HasFailure()) return;
      }
    }
  }
}

}  // namespace
}  // namespace host
