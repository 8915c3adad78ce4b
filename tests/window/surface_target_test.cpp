// The window-surface path's target: the scaler's picture reaches window surfaces of every RGB
// format, straight into 32-bit ones, converted into the others, changed rectangles included.
#include "host/sdl/surface_target.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdlib>
#include <string>
#include <vector>

namespace host::sdl {
namespace {

// 240 / 200 = 1.2 window rows per source row, so rows blend, while columns map one to one.
constexpr int kWindowWidth = 400;  // a 4:3 picture of 320 x 240 between two bars of 40
constexpr int kWindowHeight = 240;

// The channels are ints so that Compare can take signed differences.
struct Rgb {
  int r = 0;
  int g = 0;
  int b = 0;
};

// A display of diagonal stripes through a DAC of distinct colours.
class SurfaceTargetTest : public ::testing::Test {
 protected:
  // Each DAC channel is masked to 6 bits: for i = 10 this gives 10, 30 and 81 & 63 = 17. The value
  // x + 2y wraps at 256 through the cast.
  SurfaceTargetTest() : display_(platform::kDisplayBytes) {
    for (int i = 0; i < 256; ++i) {
      dac_[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i & 63),
                                           static_cast<std::uint8_t>((i * 3) & 63),
                                           static_cast<std::uint8_t>((i * 7 + 11) & 63)};
    }
    for (int y = 0; y < kScreenHeight; ++y) {
      for (int x = 0; x < kScreenWidth; ++x) {
        display_[static_cast<std::size_t>(y * kScreenWidth + x)] =
            static_cast<std::uint8_t>(x + 2 * y);
      }
    }
    // A single geometry is shared by the target and Reference, so both place the picture alike.
    geometry_ = ComputeGeometry({kWindowWidth, kWindowHeight}, Aspect::k4x3);
  }

  // What a 32-bit window shows for the display as it is now.
  std::vector<std::uint32_t> Reference() {
    // A fresh Scaler draws the whole window on its first Update; layout 16, 8, 0 gives the
    // 0x00RRGGBB that Compare unpacks.
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kWindowWidth) * kWindowHeight);
    Scaler scaler;
    scaler.SetTarget(pixels.data(), kWindowWidth * 4, geometry_, PixelLayout{16, 8, 0, 0});
    scaler.Update(display_.data(), dac_);
    return pixels;
  }

  // Fetches the raw value by the surface's bytes per pixel, then lets SDL_GetRGB expand each
  // channel back to 8 bits in that format.
  static Rgb Read(SDL_Surface* surface, int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch +
                    x * surface->format->BytesPerPixel;
    Uint32 value = 0;
    switch (surface->format->BytesPerPixel) {
      case 1:
        value = *p;
        break;
      case 2:
        value = *reinterpret_cast<const Uint16*>(p);
        break;
      case 3:
        // Three-byte pixels have no native word, so the value is assembled with the lowest byte
        // first on little-endian machines.
        value = SDL_BYTEORDER == SDL_LIL_ENDIAN ? p[0] | p[1] << 8 | p[2] << 16
                                                : p[2] | p[1] << 8 | p[0] << 16;
        break;
      default:
        value = *reinterpret_cast<const Uint32*>(p);
        break;
    }
    Uint8 r = 0;
    Uint8 g = 0;
    Uint8 b = 0;
    SDL_GetRGB(value, surface->format, &r, &g, &b);
    return {r, g, b};
  }

  // Every window pixel of `surface` against the reference, within what the format's channel
  // widths can hold. Gives the first difference, or nothing.
  static std::string Compare(SDL_Surface* surface, const std::vector<std::uint32_t>& reference) {
    const SDL_PixelFormat* f = surface->format;
    // A channel of n bits can be off by less than 2^(8 − n): red in RGB565 has 5 bits, giving a
    // slack of 8, green has 6, giving 4, and an 8-bit channel gives 1, so it must match exactly.
    auto slack = [](Uint32 mask) { return 1 << (8 - std::min(8, std::popcount(mask))); };
    const Rgb tolerance{slack(f->Rmask), slack(f->Gmask), slack(f->Bmask)};
    for (int y = 0; y < kWindowHeight; ++y) {
      for (int x = 0; x < kWindowWidth; ++x) {
        const std::uint32_t want = reference[static_cast<std::size_t>(y * kWindowWidth + x)];
        const Rgb w{static_cast<int>(want >> 16 & 0xFF), static_cast<int>(want >> 8 & 0xFF),
                    static_cast<int>(want & 0xFF)};
        const Rgb got = Read(surface, x, y);
        if (std::abs(got.r - w.r) >= tolerance.r || std::abs(got.g - w.g) >= tolerance.g ||
            std::abs(got.b - w.b) >= tolerance.b) {
          return "pixel (" + std::to_string(x) + "," + std::to_string(y) +
                 "): " + std::to_string(got.r) + " " + std::to_string(got.g) + " " +
                 std::to_string(got.b) + ", expected " + std::to_string(w.r) + " " +
                 std::to_string(w.g) + " " + std::to_string(w.b);
        }
      }
    }
    return {};
  }

  std::vector<std::uint8_t> display_;
  platform::DacTable dac_{};
  Geometry geometry_;
};

struct FormatCase {
  Uint32 format;
  bool converts;
  const char* described;
};

// The 32-bit formats are written to directly, while the 16- and 24-bit ones go through a
// conversion, as converts and Describe report.
TEST_F(SurfaceTargetTest, EveryRgbFormatShowsThePictureAndWhatChanges) {
  const FormatCase cases[] = {
      {SDL_PIXELFORMAT_RGB888, false, "surface"},
      {SDL_PIXELFORMAT_BGR888, false, "surface"},
      {SDL_PIXELFORMAT_ARGB8888, false, "surface"},
      {SDL_PIXELFORMAT_RGBA8888, false, "surface"},
      {SDL_PIXELFORMAT_RGB565, true, "surface converted to RGB565"},
      {SDL_PIXELFORMAT_BGR565, true, "surface converted to BGR565"},
      {SDL_PIXELFORMAT_RGB555, true, "surface converted to RGB555"},
      {SDL_PIXELFORMAT_RGB24, true, "surface converted to RGB24"},
      {SDL_PIXELFORMAT_BGR24, true, "surface converted to BGR24"},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(SDL_GetPixelFormatName(c.format));
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 0, c.format);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    // What the window showed before: anything but the picture.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 200, 100, 50));

    Scaler scaler;
    SurfaceTarget target;
    std::string reason;
    // Attach binds the surface and the scaler before any Commit; the first Update covers the whole
    // window.
    ASSERT_TRUE(target.Attach(surface, geometry_, scaler, reason)) << reason;
    EXPECT_EQ(target.converts(), c.converts);
    EXPECT_EQ(target.Describe(), c.described);
    ASSERT_TRUE(target.Commit(scaler.Update(display_.data(), dac_)));
    EXPECT_EQ(Compare(surface, Reference()), "") << "first frame";

    // A block in the middle changes: only its rectangles are brought over.
    for (int y = 90; y < 110; ++y) {
      for (int x = 150; x < 170; ++x) display_[static_cast<std::size_t>(y * 320 + x)] = 200;
    }
    // A 20 × 20 source block becomes 20 columns and about 24 rows, so the rectangle is narrower
    // than the window and only that part is brought over.
    const std::vector<Rect>& rects = scaler.Update(display_.data(), dac_);
    ASSERT_FALSE(rects.empty());
    EXPECT_LT(rects.front().width, kWindowWidth);
    ASSERT_TRUE(target.Commit(rects));
    EXPECT_EQ(Compare(surface, Reference()), "") << "after a change";

    // Detach comes before the surface is freed, and the stripes are restored, so the next format
    // starts from the picture the constructor made.
    target.Detach();
    SDL_FreeSurface(surface);
    for (int y = 90; y < 110; ++y) {
      for (int x = 150; x < 170; ++x) {
        display_[static_cast<std::size_t>(y * 320 + x)] = static_cast<std::uint8_t>(x + 2 * y);
      }
    }
  }
}

// Formats SDL cannot convert into exactly: refused by name, so the window takes the renderer.
TEST_F(SurfaceTargetTest, FormatsItCannotShowAreRefusedByName) {
  // An indexed format, a 3-3-2 format and a 10-bit format, none of which SDL can convert the
  // picture into exactly.
  for (const Uint32 format :
       {SDL_PIXELFORMAT_INDEX8, SDL_PIXELFORMAT_RGB332, SDL_PIXELFORMAT_ARGB2101010}) {
    const std::string name = SDL_GetPixelFormatName(format);
    SCOPED_TRACE(name);
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormat(0, kWindowWidth, kWindowHeight, 0, format);
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    Scaler scaler;
    SurfaceTarget target;
    std::string reason;
    EXPECT_FALSE(target.Attach(surface, geometry_, scaler, reason));
    // The reason must name the format by the part after the last underscore, so
    // SDL_PIXELFORMAT_RGB332 must be called RGB332.
    EXPECT_NE(reason.find(name.substr(name.rfind('_') + 1)), std::string::npos) << reason;
    EXPECT_FALSE(target.attached());
    SDL_FreeSurface(surface);
  }
}

}  // namespace
}  // namespace host::sdl
