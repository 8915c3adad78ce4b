// Drawing the board's sign: letter shapes from the pictures below, a grey outline around them,
// a mottled blue fill from a seeded noise, and the column of small glyphs beside the name.
#include "tools/logo/logo.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string_view>

namespace logo {
namespace {

// The name in two halves, '#' for a filled cell. A cell is one pixel wide and two pixels tall,
// so each 19 x 29 letter becomes 19 x 58 pixels of blue, and the outline adds two on every side.
constexpr std::string_view kLettersZor = R"(
..###############..  ..###############..  ..###############..
.#################.  .#################.  .#################.
###################  ###################  ###################
...........########  #######.....#######  #######.....#######
...........########  ######.......######  ######.......######
..........########.  ######.......######  ######.......######
..........########.  ######.......######  ######.......######
.........########..  ######.......######  ######.......######
.........########..  ######.......######  ######.......######
........########...  ######.......######  ######.......######
........########...  ######.......######  ######.......######
.......########....  ######.......######  #######.....#######
.......########....  ######.......######  ###################
......########.....  ######.......######  ##################.
......########.....  ######.......######  ################...
.....########......  ######.......######  ######...######....
.....########......  ######.......######  ######...######....
....########.......  ######.......######  ######....######...
....########.......  ######.......######  ######....######...
...########........  ######.......######  ######....######...
...########........  ######.......######  ######.....######..
..########.........  ######.......######  ######.....######..
..########.........  ######.......######  ######.....######..
.########..........  ######.......######  ######......######.
.########..........  ######.......######  ######......######.
########...........  #######.....#######  ######......######.
###################  ###################  ######.......######
.#################.  .#################.  ######.......######
..###############..  ..###############..  ######.......######
)";

constexpr std::string_view kLettersVex = R"(
#####.........#####  ..#################  ######.......######
#####.........#####  .##################  ######.......######
#####.........#####  ###################  .######.....######.
.#####.......#####.  ######.............  .######.....######.
.#####.......#####.  ######.............  ..######...######..
.#####.......#####.  ######.............  ..######...######..
.#####.......#####.  ######.............  ...######.######...
..#####.....#####..  ######.............  ...######.######...
..#####.....#####..  ######.............  ...######.######...
..#####.....#####..  ######.............  ....###########....
..#####.....#####..  ######.............  ....###########....
..#####.....#####..  ######.............  .....#########.....
...#####...#####...  ######.............  .....#########.....
...#####...#####...  ################...  ......#######......
...#####...#####...  ################...  ......#######......
...#####...#####...  ################...  ......#######......
...#####...#####...  ######.............  ......#######......
....#####.#####....  ######.............  ......#######......
....#####.#####....  ######.............  .....#########.....
....#####.#####....  ######.............  .....#########.....
....#####.#####....  ######.............  ....###########....
.....#########.....  ######.............  ....###########....
.....#########.....  ######.............  ....###########....
.....#########.....  ######.............  ...######.######...
.....#########.....  ######.............  ...######.######...
.....#########.....  ######.............  ..######...######..
......#######......  ###################  ..######...######..
......#######......  .##################  .######.....######.
......#######......  ..#################  .######.....######.
)";

// The small glyphs beside the name, top to bottom, '#' for a pixel.
constexpr std::array<std::string_view, kGlyphCount> kGlyphs = {".#.###.#.", "#.#.#.#.#",
                                                               ".#.###.#.", "#.#.#.#.#"};

constexpr int kLetterColumns = 19;
constexpr int kLetterRows = 29;
constexpr int kLetterCount = 6;
constexpr int kOutline = 2;    // outline thickness in pixels
constexpr int kCellWidth = 1;  // pixels per cell
constexpr int kCellHeight = (kSignBottom - kSignTop + 1 - 2 * kOutline) / kLetterRows;
constexpr int kLetterGap = 1;  // black between the outlines of neighbouring letters
constexpr int kLetterPitch = kLetterColumns * kCellWidth + 2 * kOutline + kLetterGap;
static_assert(kCellHeight * kLetterRows + 2 * kOutline == kSignBottom - kSignTop + 1,
              "the letters fill the sign's rows exactly");
static_assert(kSignLeft + kLetterCount * kLetterPitch < kGlyphLeft,
              "the glyphs stand clear of the name");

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
  if (rows.size() != kLetterRows) throw std::logic_error("a banner is not 29 rows tall");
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

// The outline's pen: a disc of radius 2 (the 5 x 5 square without its corners).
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

// Where the light comes from: above and a little to the left, as (x, y) in tenths.
constexpr int kLightX = -5;
constexpr int kLightY = -9;

// How much a pixel faces the light, -10..10, from the direction `nx, ny` it faces.
int Facing(int nx, int ny) {
  if (nx == 0 && ny == 0) return 0;
  const double length = std::sqrt(static_cast<double>(nx * nx + ny * ny));
  const double light = std::sqrt(static_cast<double>(kLightX * kLightX + kLightY * kLightY));
  return static_cast<int>(std::lround(10.0 * (nx * kLightX + ny * kLightY) / (length * light)));
}

// The direction an edge pixel faces: away from the pixels of `from` within the pen.
void Normal(const Mask& from, int x, int y, bool inside, int& nx, int& ny) {
  nx = ny = 0;
  for (int dy = -kOutline; dy <= kOutline; ++dy) {
    for (int dx = -kOutline; dx <= kOutline; ++dx) {
      if (!InPen(dx, dy) || from.At(x + dx, y + dy) == inside) continue;
      nx -= dx;
      ny -= dy;
    }
  }
  if (!inside) {
    nx = -nx;
    ny = -ny;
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

}  // namespace

Picture DrawLogo(std::uint32_t seed) {
  Picture picture;
  picture.pixels.assign(kWidth * kHeight, kBackground);
  picture.header_palette = kSixteen;
  picture.palette = MakePalette(kSixteen);

  Mask fill;
  PlaceLetters(kLettersZor, 0, fill);
  PlaceLetters(kLettersVex, 3, fill);

  auto pixel = [&](int x, int y) -> std::uint8_t& { return picture.pixels[y * kWidth + x]; };
  const int fill_top = kSignTop + kOutline;
  const int fill_height = kLetterRows * kCellHeight;

  for (int y = kSignTop; y <= kSignBottom; ++y) {
    for (int x = kSignLeft; x <= kSignRight; ++x) {
      int nx = 0;
      int ny = 0;
      if (fill.At(x, y)) {
        // Blue: shaded from top to foot, lit along the edges that face the light, mottled by
        // two octaves of noise, sprinkled with specks.
        Normal(fill, x, y, true, nx, ny);
        const int depth = (y - fill_top) * 100 / (fill_height - 1);  // 0..100
        // A horizon halfway down, as on chrome lettering: light falling to dark in the upper
        // half, then light again falling to darkest at the foot.
        int shade = depth < 50 ? depth * 8 / 50 : 2 + (depth - 50) * 10 / 50;
        shade -= Facing(nx, ny) * 3 / 10;
        const int coarse = ValueNoise(seed, x, y, 6, 1) - 128;
        const int fine = static_cast<int>(Hash(seed, x, y, 2) % 5) - 2;
        shade += coarse * 5 / 128 + fine;
        std::uint8_t colour = Clamp(kFillLight + shade, kFillLight, kFillDark);
        if (Hash(seed, x, y, 3) % 100 < 5) colour = kSpeck;
        pixel(x, y) = colour;
        continue;
      }
      bool near = false;
      bool close = false;
      for (int dy = -kOutline; dy <= kOutline && !close; ++dy) {
        for (int dx = -kOutline; dx <= kOutline; ++dx) {
          if (!InPen(dx, dy) || !fill.At(x + dx, y + dy)) continue;
          near = true;
          if (dx * dx + dy * dy <= 1) close = true;
        }
      }
      if (!near) continue;
      // Grey: a bevel lit from above, the outer ring a step darker than the inner one.
      Normal(fill, x, y, false, nx, ny);
      const int lit = Facing(nx, ny);
      int shade = 4 - lit * 5 / 10 + (close ? -1 : 1);
      shade += (y - kSignTop) * 2 / (kSignBottom - kSignTop);
      pixel(x, y) = Clamp(kOutlineLight + shade, kOutlineLight, kOutlineDark);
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
