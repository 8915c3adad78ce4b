// The scene's constant data. The pages are written here one string per line, with \xFE for
// the font's small filled square, and laid out at compile time into 256-byte line records.
#include "intro/scene.h"

#include <cstddef>
#include <string_view>

namespace intro {
namespace {

using PageText = std::array<std::string_view, kLinesPerPage>;

// clang-format off
constexpr std::array<PageText, kPageCount> kPageText = {{
    {  // the board's advertisement
        "        CaLL ZORVEX BBs",
        " 25 HRz a DaY -=- 8 DaYz a WeEK",
        "       2 nodes both 28k8",
        " ",
        "   MTM \xFE S3M \xFE DMF \xFE MOD \xFE XM",
        "    ALL THat oTHA MuZaX STuFF",
        " 4 aLL Ya HoUZe aNd SCenE WarEz",
        "FrEE LeeCH 4 FrieNdZ, 1:3 4 LAmErZ",
        " ",
        "CaLL dA NuMbAZ : +99-(0)55-5550142",
        "                 +99-(0)55-5550187",
        "              ----",
    },
    {  // the web address
        " ",
        " ",
        "     DiaL uS Up oN tHE wEB",
        " ",
        "http://zorvex.example.org/board",
        " ", " ", " ", " ", " ", " ", " ",
    },
    {
        " ",
        "          =\xFE=WHQ=\xFE=",
        " ",
        "             NoVaRiX",
        " ",
        "          GLiTCHBiRD",
        " ",
        "          MoNoCHRoMa",
        " ",
        "           VeCToRKiD",
        " ",
        " ",
    },
    {
        "          =\xFE=DHQ=\xFE=",
        " ",
        "       TeRMiNaL DuSK",
        "         CoLD QuoKKa",
        "          BiT WaLRuS",
        "         DaTa FeRReT",
        "          NuLL TuLiP",
        "       SiLiCoN SWaMP",
        "         PaRiTY PiKe",
        "          iRQ CaNYoN",
        "         LoST SeCToR",
        " ",
    },
    {
        "          =\xFE=DiS=\xFE=",
        " ",
        "        PHaSe MaRMoT",
        "           KiLoMooSe",
        "         STaTiC PeaR",
        "       PiXeL PeLiCaN",
        "        CaRRieR SLuG",
        "        FuZZy DoLMeN",
        "          GReY GeCKo",
        "         CoPPeR NeWT",
        "         TaPe BaDGeR",
        " ",
    },
    {
        "         =\xFE=CReW=\xFE=",
        " ",
        "            HeXaPuNK",
        " ",
        "           RaMWeeViL",
        " ",
        "            PaLeTTeZ",
        " ",
        "             QuiRKoN",
        " ",
        " ",
        " ",
    },
    {
        "        =\xFE=CouRieRS=\xFE=",
        " ",
        "            SPeeDWoMBaT",
        " ",
        "             ZeRoLaGooN",
        " ", " ", " ", " ", " ", " ", " ",
    },
}};

// The length of every line, page by page: the layout the screen is designed around.
constexpr std::array<std::array<int, kLinesPerPage>, kPageCount> kLineLengths = {{
    {23, 31, 24, 1, 29, 29, 31, 34, 1, 34, 34, 18},
    {1, 1, 26, 1, 31, 1, 1, 1, 1, 1, 1, 1},
    {1, 19, 1, 20, 1, 20, 1, 20, 1, 20, 1, 1},
    {19, 1, 20, 20, 20, 20, 20, 20, 20, 20, 20, 1},
    {19, 1, 20, 20, 20, 20, 20, 20, 20, 20, 20, 1},
    {19, 1, 20, 1, 20, 1, 20, 1, 20, 1, 1, 1},
    {22, 1, 23, 1, 23, 1, 1, 1, 1, 1, 1, 1},
}};
// clang-format on

constexpr bool LineIsWellFormed(std::string_view text, int length) {
  // The length test comes first, so a line whose table length disagrees fails; an empty line also
  // fails, which is why the blank lines are stored as a single space of length 1.
  if (static_cast<int>(text.size()) != length || text.empty()) return false;
  // A one-character line is exempt from the trailing-space test. So " " passes while "ab " fails.
  if (text.size() > 1 && text.back() == ' ') return false;  // no trailing spaces
  for (char ch : text) {
    // The cast to unsigned char makes \xFE compare as 254 rather than as a negative char, so the
    // range test below can accept it.
    const auto c = static_cast<unsigned char>(ch);
    // Only printable codes 20h..7Eh and FEh pass; a tab, 7Fh or any other high byte fails the
    // whole line.
    if (!((c >= 0x20 && c <= 0x7E) || c == 0xFE)) return false;
  }
  return true;
}

// This walks all 7 pages of 12 lines and stops at the first bad one. The static_assert below then
// fails the build rather than letting a bad line into the records.
constexpr bool PagesAreWellFormed() {
  for (int p = 0; p < kPageCount; ++p) {
    for (int l = 0; l < kLinesPerPage; ++l) {
      if (!LineIsWellFormed(kPageText[p][l], kLineLengths[p][l])) return false;
    }
  }
  return true;
}
static_assert(PagesAreWellFormed(),
              "every stored line has its table length, no trailing space and only codes "
              "20h..7Eh and FEh");

constexpr bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// "+CC-(0)AA-NNNNNNN": the international form both numbers of the first page use.
constexpr bool IsTelephoneNumber(std::string_view n) {
  // The pattern is 17 characters long. A '9' in it stands for any digit, and every other character
  // must match exactly.
  constexpr std::string_view kForm = "+99-(0)99-9999999";
  if (n.size() != kForm.size()) return false;
  for (std::size_t i = 0; i < n.size(); ++i) {
    // At i = 4 the pattern holds '(', so n[4] must be '('. At i = 1 it holds '9', so n[1] need
    // only be a digit.
    if (kForm[i] == '9' ? !IsDigit(n[i]) : n[i] != kForm[i]) return false;
  }
  return true;
}

// Both numbers start in the 18th character of their lines, the second under the first.
constexpr std::size_t kNumberColumn = 17;
static_assert(kPageText[0][9].substr(0, kNumberColumn) == "CaLL dA NuMbAZ : ");
static_assert(IsTelephoneNumber(kPageText[0][9].substr(kNumberColumn)));
static_assert(kPageText[0][10].find_first_not_of(' ') == kNumberColumn);
static_assert(IsTelephoneNumber(kPageText[0][10].substr(kNumberColumn)));
// The web address starts in the line's first character, on a domain kept for examples.
static_assert(kPageText[1][4].front() != ' ' &&
              kPageText[1][4].find(".example.") != std::string_view::npos);

// Byte 0 takes the length, at most 34 here, so it fits a byte and byte k + 1 stays inside the 256.
// The characters fill bytes 1..n, and the value-initialised pages{} leave every other byte 0.
constexpr std::array<TextPage, kPageCount> BuildPages() {
  std::array<TextPage, kPageCount> pages{};
  for (int p = 0; p < kPageCount; ++p) {
    for (int l = 0; l < kLinesPerPage; ++l) {
      const std::string_view text = kPageText[p][l];
      pages[p][l][0] = static_cast<std::uint8_t>(text.size());
      for (std::size_t k = 0; k < text.size(); ++k) {
        pages[p][l][k + 1] = static_cast<std::uint8_t>(text[k]);
      }
    }
  }
  return pages;
}

// Because the variable is constexpr, BuildPages is evaluated during compilation, and the checks
// below can inspect its result.
constexpr std::array<TextPage, kPageCount> kPages = BuildPages();

// Bytes n + 1..255 of every record are not part of the line and are 0.
constexpr bool PaddingIsZero() {
  for (const TextPage& page : kPages) {
    for (const TextLine& line : page) {
      // The loop starts at line[0] + 1. For a length-23 line, bytes 24..255 must all be 0.
      for (int i = line[0] + 1; i < kLineBytes; ++i) {
        if (line[i] != 0) return false;
      }
    }
  }
  return true;
}
static_assert(PaddingIsZero(), "the bytes behind each line are 0");

}  // namespace

// The exported table is a copy of the compile-time records.
const std::array<TextPage, kPageCount> TextPages = kPages;
// 7 pages × 12 lines × 256 bytes is 21,504, so the arrays add no padding between records.
static_assert(sizeof(TextPages) == 21504);

// Every line starts at x 30. The y values step by 9 from 9, except for the one 8-step, so from
// index 5 on a line sits at 9 + 9l − 1; index 11, for example, is at 107.
const std::array<LineOrigin, kLinesPerPage> LineOrigins = {{
    {30, 9},
    {30, 18},
    {30, 27},
    {30, 36},
    {30, 45},
    {30, 53},  // 53: lines 4 and 5 are 8 apart
    {30, 62},
    {30, 71},
    {30, 80},
    {30, 89},
    {30, 98},
    {30, 107},
}};

// clang-format off
const std::array<std::uint8_t, kBallWidth * kBallHeight> BallSprite = {
    0,  0,  0,  0,  0,  0, 47, 47, 47, 47,  0,  0,  0,  0,  0,
    0,  0,  0,  0, 47, 46, 45, 45, 45, 45, 46, 47,  0,  0,  0,
    0,  0,  0, 47, 45, 44, 44, 43, 43, 43, 43, 45, 47,  0,  0,
    0,  0, 47, 45, 44, 44, 43, 43, 42, 42, 43, 43, 46,  0,  0,
    0,  0, 46, 45, 44, 44, 43, 42, 41, 41, 42, 43, 44, 47,  0,
    0, 47, 45, 45, 44, 44, 43, 43, 42, 42, 43, 43, 44, 46,  0,
    0, 47, 45, 45, 44, 44, 44, 43, 43, 43, 43, 44, 44, 46,  0,
    0, 47, 45, 45, 44, 44, 44, 44, 44, 44, 44, 44, 44, 47,  0,
    0,  0, 46, 45, 45, 44, 44, 44, 44, 44, 44, 44, 45, 47,  0,
    0,  0, 47, 45, 45, 45, 45, 44, 44, 44, 44, 45, 47,  0,  0,
    0,  0,  0, 47, 45, 45, 45, 45, 45, 45, 45, 47,  0,  0,  0,
    0,  0,  0,  0, 47, 46, 45, 45, 45, 46, 47,  0,  0,  0,  0,
};
// clang-format on

const std::array<BallShade, 7> BallShades = {{
    {41, 50, 40, 48},  // the highlight
    {42, 40, 30, 35},
    {43, 30, 20, 32},
    {44, 20, 10, 29},
    {45, 10, 0, 26},
    {46, 1, 1, 13},
    {47, 1, 1, 10},  // the rim
}};

}  // namespace intro
