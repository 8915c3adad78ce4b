// Drawing the board's sign as chrome lit from the top left: letter shapes from the pictures
// below, a grey bevel around them, a reflecting blue fill, a drop shadow, and four small glyphs.
#include "tools/logo/logo.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace logo {
namespace {

// The name in two halves, '#' for a filled cell. A cell is one pixel wide and two pixels tall,
// so each 17 x 28 letter becomes 17 x 56 pixels of blue; the bevel adds two pixels on every
// side and the shadow two more to the right and below. Strokes are four pixels across and bars
// two cells tall, which look alike on a 4:3 screen; gaps between strokes are 0 or at least 3
// cells, so no crack of one grey pixel opens between them.
constexpr std::string_view kLettersZor = R"(
################.  .###############.  ################.
#################  #################  #################
............#####  ####.........####  ####.........####
...........#####.  ####.........####  ####.........####
...........#####.  ####.........####  ####.........####
..........#####..  ####.........####  ####.........####
..........#####..  ####.........####  ####.........####
.........#####...  ####.........####  ####.........####
.........#####...  ####.........####  ####.........####
........#####....  ####.........####  ####.........####
........#####....  ####.........####  ####.........####
.......#####.....  ####.........####  ####.........####
.......#####.....  ####.........####  ####.........####
......#####......  ####.........####  ################.
......#####......  ####.........####  ################.
.....#####.......  ####.........####  ####...####......
.....#####.......  ####.........####  ####....####.....
....#####........  ####.........####  ####....####.....
....#####........  ####.........####  ####....####.....
...#####.........  ####.........####  ####.....####....
...#####.........  ####.........####  ####......####...
..#####..........  ####.........####  ####......####...
..#####..........  ####.........####  ####......####...
.#####...........  ####.........####  ####.......####..
.#####...........  ####.........####  ####........####.
#####............  ####.........####  ####........####.
#################  #################  ####........####.
.################  .###############.  ####.........####
)";

constexpr std::string_view kLettersVex = R"(
####.........####  #################  ####.........####
####.........####  #################  ####.........####
####.........####  ####.............  ####.........####
####.........####  ####.............  .####.......####.
####.........####  ####.............  .####.......####.
.####.......####.  ####.............  .####.......####.
.####.......####.  ####.............  ..####.....####..
.####.......####.  ####.............  ..####.....####..
.####.......####.  ####.............  ..####.....####..
.####.......####.  ####.............  ...####...####...
..####.....####..  ####.............  ...####...####...
..####.....####..  ####.............  ...####...####...
..####.....####..  ####.............  ....#########....
..####.....####..  ##############...  ....#########....
..####.....####..  ##############...  ....#########....
...####...####...  ####.............  ....#########....
...####...####...  ####.............  ...####...####...
...####...####...  ####.............  ...####...####...
...####...####...  ####.............  ...####...####...
...####...####...  ####.............  ..####.....####..
....#########....  ####.............  ..####.....####..
....#########....  ####.............  ..####.....####..
....#########....  ####.............  .####.......####.
....#########....  ####.............  .####.......####.
.....#######.....  ####.............  .####.......####.
.....#######.....  ####.............  ####.........####
.....#######.....  #################  ####.........####
.....#######.....  #################  ####.........####
)";

// The small glyphs beside the name, top to bottom, '#' for a pixel.
constexpr std::array<std::string_view, kGlyphCount> kGlyphs = {".#.###.#.", "#.#.#.#.#",
                                                               ".#.###.#.", "#.#.#.#.#"};

constexpr int kLetterColumns = 17;
constexpr int kLetterRows = 28;
constexpr int kLetterCount = 6;
constexpr int kOutline = 2;    // bevel thickness in pixels
constexpr int kShadow = 2;     // how far the shadow falls to the right and down
constexpr int kCellWidth = 1;  // pixels per cell
constexpr int kCellHeight = 2;
constexpr int kLetterGap = 3;  // between the bevels of neighbouring letters: room for the shadow
constexpr int kLetterPitch = kLetterColumns * kCellWidth + 2 * kOutline + kLetterGap;
constexpr int kFillTop = kSignTop + kOutline;
constexpr int kFillHeight = kLetterRows * kCellHeight;
// The chrome's horizon, a dark line a little above the letters' middle, the same row for all.
constexpr int kHorizon = kFillTop + kFillHeight * 3 / 7 - 1;
constexpr int kNameRight = kSignLeft + kLetterCount * kLetterPitch - kLetterGap - 1 + kShadow;
static_assert(kFillTop + kFillHeight + kOutline + kShadow - 1 == kSignBottom,
              "the letters and their shadow fill the sign's rows exactly");
static_assert(kNameRight < kGlyphLeft - 1, "the glyphs stand clear of the name and its shadow");

// A grid of bools the size of the screen.
struct Mask {
  std::vector<std::uint8_t> on = std::vector<std::uint8_t>(kWidth * kHeight, 0);
  bool At(int x, int y) const {
    return x >= 0 && y >= 0 && x < kWidth && y < kHeight && on[y * kWidth + x] != 0;
  }
  void Set(int x, int y) { on[y * kWidth + x] = 1; }
};

// The rows of one banner, without the empty first line of the raw string.
std::vector<std::string_view> BannerRows(std::string_view banner) {
  std::vector<std::string_view> rows;
  while (!banner.empty()) {
    const std::size_t end = banner.find('\n');
    const std::string_view row = banner.substr(0, end);
    if (!row.empty()) rows.push_back(row);
    if (end == std::string_view::npos) break;
    banner.remove_prefix(end + 1);
  }
  return rows;
}

// Sets the cells of a banner's three letters; `first_letter` is the first one's place in the name.
void PlaceLetters(std::string_view banner, int first_letter, Mask& fill) {
  const std::vector<std::string_view> rows = BannerRows(banner);
  if (rows.size() != kLetterRows) throw std::logic_error("a banner is not 28 rows tall");
  for (int letter = 0; letter < 3; ++letter) {
    const int left = kSignLeft + kOutline + (first_letter + letter) * kLetterPitch;
    const int top = kSignTop + kOutline;
    for (int row = 0; row < kLetterRows; ++row) {
      const std::string_view cells =
          rows[row].substr(letter * (kLetterColumns + 2), kLetterColumns);
      for (int column = 0; column < kLetterColumns; ++column) {
        if (cells[column] != '#') continue;
        for (int dy = 0; dy < kCellHeight; ++dy) {
          for (int dx = 0; dx < kCellWidth; ++dx) {
            fill.Set(left + column * kCellWidth + dx, top + row * kCellHeight + dy);
          }
        }
      }
    }
  }
}

// The bevel's pen: a disc of radius 2 (the 5 x 5 square without its corners).
bool InPen(int dx, int dy) {
  return dx * dx + dy * dy <= kOutline * kOutline + 1;
}

// A 32-bit hash of a position and a channel, the source of all the noise.
std::uint32_t Hash(std::uint32_t seed, int x, int y, std::uint32_t channel) {
  std::uint64_t h = seed;
  h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) * 0x9E3779B97F4A7C15ull;
  h ^= static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) * 0xC2B2AE3D27D4EB4Full;
  h ^= static_cast<std::uint64_t>(channel) * 0x165667B19E3779F9ull;
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBull;
  h ^= h >> 31;
  return static_cast<std::uint32_t>(h);
}

// Smooth value noise in 0..255: hashed values on a lattice `step` pixels apart, blended
// bilinearly in whole numbers.
int ValueNoise(std::uint32_t seed, int x, int y, int step, std::uint32_t channel) {
  const int gx = x / step;
  const int gy = y / step;
  const int fx = x % step;
  const int fy = y % step;
  auto corner = [&](int cx, int cy) {
    return static_cast<int>(Hash(seed, cx, cy, channel) & 0xFF);
  };
  const int top = corner(gx, gy) * (step - fx) + corner(gx + 1, gy) * fx;
  const int bottom = corner(gx, gy + 1) * (step - fx) + corner(gx + 1, gy + 1) * fx;
  return (top * (step - fy) + bottom * fy) / (step * step);
}

// The one light: from the top left, as (x, y).
constexpr int kLightX = -1;
constexpr int kLightY = -1;

// How much a pixel faces the light, -10..10, from the direction `nx, ny` it faces.
int Facing(int nx, int ny) {
  if (nx == 0 && ny == 0) return 0;
  const double length = std::sqrt(static_cast<double>(nx * nx + ny * ny));
  const double light = std::sqrt(static_cast<double>(kLightX * kLightX + kLightY * kLightY));
  return static_cast<int>(std::lround(10.0 * (nx * kLightX + ny * kLightY) / (length * light)));
}

// The direction a bevel pixel faces: away from the fill's pixels within the pen.
void Normal(const Mask& fill, int x, int y, int& nx, int& ny) {
  nx = ny = 0;
  for (int dy = -kOutline; dy <= kOutline; ++dy) {
    for (int dx = -kOutline; dx <= kOutline; ++dx) {
      if (!InPen(dx, dy) || !fill.At(x + dx, y + dy)) continue;
      nx -= dx;
      ny -= dy;
    }
  }
}

// Six ramps of sixteen entries from `first` on, each from its hue down towards black.
void FillRamps(std::array<Rgb, 256>& p, int first, const std::array<Rgb, 6>& hues) {
  for (int ramp = 0; ramp < 6; ++ramp) {
    for (int i = 0; i < 16; ++i) {
      for (int c = 0; c < 3; ++c) {
        p[first + ramp * 16 + i][c] = static_cast<std::uint8_t>(hues[ramp][c] * (16 - i) / 16);
      }
    }
  }
}

std::array<Rgb, 256> MakePalette(const std::array<Rgb, 16>& sixteen) {
  std::array<Rgb, 256> p{};
  for (int i = 0; i < 16; ++i) p[i] = sixteen[i];
  // 16..31: greys from near white down; 16..24 are the outline.
  constexpr std::array<std::uint8_t, 16> kGreys = {239, 223, 211, 195, 183, 171, 155, 143,
                                                   127, 111, 99,  83,  71,  55,  43,  27};
  for (int i = 0; i < 16; ++i) p[16 + i] = {kGreys[i], kGreys[i], kGreys[i]};
  // 32..127: six ramps of sixteen, light to dark, for nothing on screen (41..47 become the
  // ball's shades when the intro starts).
  constexpr std::array<Rgb, 6> kHues = {{{255, 64, 32},
                                         {255, 200, 40},
                                         {48, 224, 64},
                                         {32, 208, 224},
                                         {200, 64, 232},
                                         {224, 144, 96}}};
  FillRamps(p, 32, kHues);
  // 128..145: pale blue down to pure blue, through 141 (67, 67, 255), the glyphs' top row.
  for (int i = 0; i <= 13; ++i) {
    const auto v = static_cast<std::uint8_t>(67 + (13 - i) * 176 / 13);
    p[128 + i] = {v, v, 255};
  }
  for (int i = 1; i <= 4; ++i) {
    const auto v = static_cast<std::uint8_t>(67 - 16 * i);
    p[141 + i] = {v, v, 255};
  }
  // 146..159: the fill's blues, 227 down to 67.
  constexpr std::array<std::uint8_t, 14> kBlues = {227, 215, 203, 191, 179, 167, 155,
                                                   139, 127, 115, 103, 91,  79,  67};
  for (int i = 0; i < 14; ++i) p[146 + i] = {0, 0, kBlues[i]};
  // 160..255: six more ramps.
  constexpr std::array<Rgb, 6> kMore = {{{255, 255, 160},
                                         {160, 255, 200},
                                         {255, 160, 200},
                                         {160, 200, 255},
                                         {255, 120, 0},
                                         {120, 255, 0}}};
  FillRamps(p, 160, kMore);
  return p;
}

// The sixteen colours of the PC's text modes, in levels 00h, 57h, ABh and FFh.
constexpr std::array<Rgb, 16> kSixteen = {{{0x00, 0x00, 0x00},
                                           {0x00, 0x00, 0xAB},
                                           {0x00, 0xAB, 0x00},
                                           {0x00, 0xAB, 0xAB},
                                           {0xAB, 0x00, 0x00},
                                           {0xAB, 0x00, 0xAB},
                                           {0xAB, 0x57, 0x00},
                                           {0xAB, 0xAB, 0xAB},
                                           {0x57, 0x57, 0x57},
                                           {0x57, 0x57, 0xFF},
                                           {0x57, 0xFF, 0x57},
                                           {0x57, 0xFF, 0xFF},
                                           {0xFF, 0x57, 0x57},
                                           {0xFF, 0x57, 0xFF},
                                           {0xFF, 0xFF, 0x57},
                                           {0xFF, 0xFF, 0xFF}}};

std::uint8_t Clamp(int value, int low, int high) {
  return static_cast<std::uint8_t>(std::clamp(value, low, high));
}

// The letters' faces grown by the pen: every pixel the bevel or the fill covers.
Mask Grow(const Mask& fill) {
  Mask grown;
  for (int y = kSignTop; y <= kSignBottom; ++y) {
    for (int x = kSignLeft; x <= kSignRight; ++x) {
      for (int dy = -kOutline; dy <= kOutline && !grown.At(x, y); ++dy) {
        for (int dx = -kOutline; dx <= kOutline; ++dx) {
          if (InPen(dx, dy) && fill.At(x + dx, y + dy)) {
            grown.Set(x, y);
            break;
          }
        }
      }
    }
  }
  return grown;
}

// The drop shadow: the letters moved one and two pixels right and down fall on the background
// (and into the counters) in the darkest grey.
bool InShadow(const Mask& letters, int x, int y) {
  for (int dy = 1; dy <= kShadow; ++dy) {
    for (int dx = 1; dx <= kShadow; ++dx) {
      if (letters.At(x - dx, y - dy)) return true;
    }
  }
  return false;
}

// The bevel's greys, 16 the lightest.
constexpr std::uint8_t kHighlight = 16;     // the outer edge of faces towards the light
constexpr std::uint8_t kLitCorner = 17;     // the inner edge where it faces the light squarely
constexpr std::uint8_t kLitFace = 18;       // the inner edge of faces towards the light
constexpr std::uint8_t kTurn = 20;          // halfway between, where the light grazes the bevel
constexpr std::uint8_t kShadedFace = 22;    // faces away from the light
constexpr std::uint8_t kShadedCorner = 23;  // the outer edge where it faces away squarely
static_assert(kHighlight == kOutlineLight && kShadedCorner < kOutlineDark);

// The bevel: faces towards the light in the light greys with a one-pixel highlight on the
// outer edge, faces away from it in the dark greys; where it turns from one to the other (the
// top-right and bottom-left corners) it passes through the middle greys.
std::uint8_t BevelGrey(const Mask& fill, int x, int y) {
  bool inner = false;
  for (int d = 0; d < 4 && !inner; ++d) {
    constexpr int kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    inner = fill.At(x + kSteps[d][0], y + kSteps[d][1]);
  }
  int nx = 0;
  int ny = 0;
  Normal(fill, x, y, nx, ny);
  const int lit = Facing(nx, ny);
  if (lit >= 4) return inner ? (lit >= 9 ? kLitCorner : kLitFace) : kHighlight;
  if (lit <= -4) return lit <= -9 && !inner ? kShadedCorner : kShadedFace;
  return static_cast<std::uint8_t>(kTurn - lit / 2);  // 19..21
}

// The chrome: a sky from bright at the letters' tops to dark just above the horizon, the
// darkest blue on the horizon, and the ground below it bright again and darkening towards the
// feet. Shades are in sixteenths of a step down the blue ramp, 0 the brightest.
constexpr int kStep = 16;
int ChromeShade(int y) {
  constexpr int kSkyRows = kHorizon - kFillTop;
  constexpr int kGroundRows = kFillTop + kFillHeight - 1 - kHorizon;
  if (y < kHorizon) return (y - kFillTop) * 12 * kStep / (kSkyRows - 1);
  if (y == kHorizon) return (kFillDark - kFillLight) * kStep;
  return (y - kHorizon - 1) * 12 * kStep / (kGroundRows - 1);
}

// A blue of the fill: the chrome's shade, a step and a half lighter along the face's top and
// left edges and darker along its bottom and right ones (the face is rounded), dithered by a
// fine and a coarse noise so the steps of the ramp melt into each other, and now and then
// entry 1 where it is about as bright. The horizon stays one clean line.
std::uint8_t FillBlue(const Mask& fill, std::uint32_t seed, int x, int y) {
  int shade = ChromeShade(y);
  if (y != kHorizon) {
    if (!fill.At(x - 1, y) || !fill.At(x, y - 1)) shade -= kStep * 3 / 2;
    if (!fill.At(x + 1, y) || !fill.At(x, y + 1)) shade += kStep * 3 / 2;
    shade += static_cast<int>(Hash(seed, x, y, 2) % kStep) - kStep / 2;
    shade += (ValueNoise(seed, x, y, 5, 1) - 128) * 6 / 128;
  }
  constexpr int kSpeckShade = kStep * 9 / 2;  // entry 1 lies between 150 and 151
  if (std::abs(shade - kSpeckShade) < 2 * kStep && Hash(seed, x, y, 3) % 100 < 10) return kSpeck;
  // The nearest step; whatever lies above the ramp's top is its brightest blue.
  const int step = (std::max(shade, -kStep / 2) + kStep / 2) / kStep;
  return Clamp(kFillLight + step, kFillLight, kFillDark);
}

}  // namespace

Picture DrawLogo(std::uint32_t seed) {
  Picture picture;
  picture.pixels.assign(kWidth * kHeight, kBackground);
  picture.header_palette = kSixteen;
  picture.palette = MakePalette(kSixteen);

  Mask fill;
  PlaceLetters(kLettersZor, 0, fill);
  PlaceLetters(kLettersVex, 3, fill);
  const Mask letters = Grow(fill);

  auto pixel = [&](int x, int y) -> std::uint8_t& { return picture.pixels[y * kWidth + x]; };
  for (int y = kSignTop; y <= kSignBottom; ++y) {
    for (int x = kSignLeft; x <= kSignRight; ++x) {
      if (fill.At(x, y)) {
        pixel(x, y) = FillBlue(fill, seed, x, y);
      } else if (letters.At(x, y)) {
        pixel(x, y) = BevelGrey(fill, x, y);
      } else if (InShadow(letters, x, y)) {
        pixel(x, y) = kShadowGrey;
      }
    }
  }

  for (int g = 0; g < kGlyphCount; ++g) {
    for (int row = 0; row < kGlyphSize; ++row) {
      for (int column = 0; column < kGlyphSize; ++column) {
        if (kGlyphs[g][row * kGlyphSize + column] != '#') continue;
        pixel(kGlyphLeft + column, kGlyphTop + g * kGlyphPitch + row) = kGlyphRowColours[row];
      }
    }
  }
  return picture;
}

}  // namespace logo
