// The scene's stored data: the seven pages as line records, the line origins, the ball bitmap
// and its shades.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "intro/flyin.h"
#include "intro/scene.h"

namespace {

using intro::TextPages;

// Line L of page p (1-based) as text, from its length byte.
std::string LineText(int page, int line) {
  const intro::TextLine& record = TextPages[page - 1][line];
  return std::string(record.begin() + 1, record.begin() + 1 + record[0]);
}

int LeadingSpaces(const std::string& text) {
  return static_cast<int>(
      text.find_first_not_of(' ') == std::string::npos ? text.size() : text.find_first_not_of(' '));
}

// x of the last glyph column of a line: its last cell starts 8 * (n - 1) right of x = 30.
int LastCellX(int line_length) {
  return intro::LineOrigins[0].x + 8 * (line_length - 1);
}

TEST(Pages, RecordsAreTheSizesTheCopiesAssume) {
  EXPECT_EQ(sizeof(intro::TextLine), 256u);
  EXPECT_EQ(sizeof(intro::TextPage), 3072u);
  EXPECT_EQ(sizeof(TextPages), 21504u);
  EXPECT_EQ(sizeof(intro::CurrentPage), 3072u);
}

// Every stored line: its length, its fixed text where the layout fixes one, nothing but codes
// 20h..7Eh and FEh, no trailing space, zeros behind it.
TEST(Pages, EveryLineAsTheLayoutGivesIt) {
  const std::string sq = "\xFE";
  struct Line {
    int page, line, leading;
    std::string text;  // empty: any text (a choice of ours, checked below)
    int length;
  };
  std::vector<Line> lines = {
      {1, 0, 8, "CaLL ZORVEX BBs", 23},
      {1, 1, 1, "25 HRz a DaY -=- 8 DaYz a WeEK", 31},
      {1, 2, 7, "2 nodes both 28k8", 24},
      {1, 4, 3, "MTM " + sq + " S3M " + sq + " DMF " + sq + " MOD " + sq + " XM", 29},
      {1, 5, 4, "ALL THat oTHA MuZaX STuFF", 29},
      {1, 6, 1, "4 aLL Ya HoUZe aNd SCenE WarEz", 31},
      {1, 7, 0, "FrEE LeeCH 4 FrieNdZ, 1:3 4 LAmErZ", 34},
      {1, 9, 0, "", 34},
      {1, 10, 17, "", 34},
      {1, 11, 14, "----", 18},
      {2, 2, 5, "DiaL uS Up oN tHE wEB", 26},
      {2, 4, 0, "", 31},
      {3, 1, 10, "=" + sq + "=WHQ=" + sq + "=", 19},
      {3, 3, 13, "NoVaRiX", 20},
      {4, 0, 10, "=" + sq + "=DHQ=" + sq + "=", 19},
      {5, 0, 10, "=" + sq + "=DiS=" + sq + "=", 19},
      {6, 0, 9, "=" + sq + "=CReW=" + sq + "=", 19},
      {7, 0, 8, "=" + sq + "=CouRieRS=" + sq + "=", 22},
  };
  // The name lists: right-aligned to 20 characters (23 on page 7).
  for (int line : {5, 7, 9}) lines.push_back({3, line, -1, "", 20});
  for (int page : {4, 5}) {
    for (int line = 2; line <= 10; ++line) lines.push_back({page, line, -1, "", 20});
  }
  for (int line : {2, 4, 6, 8}) lines.push_back({6, line, -1, "", 20});
  for (int line : {2, 4}) lines.push_back({7, line, -1, "", 23});

  bool listed[8][12] = {};
  for (const Line& l : lines) {
    SCOPED_TRACE("page " + std::to_string(l.page) + " line " + std::to_string(l.line));
    listed[l.page][l.line] = true;
    const std::string text = LineText(l.page, l.line);
    EXPECT_EQ(static_cast<int>(text.size()), l.length);
    if (l.leading >= 0) {
      EXPECT_EQ(LeadingSpaces(text), l.leading);
    }
    if (!l.text.empty()) {
      EXPECT_EQ(text.substr(LeadingSpaces(text)), l.text);
    }
  }
  for (int page = 1; page <= 7; ++page) {
    for (int line = 0; line < 12; ++line) {
      SCOPED_TRACE("page " + std::to_string(page) + " line " + std::to_string(line));
      const intro::TextLine& record = TextPages[page - 1][line];
      const std::string text = LineText(page, line);
      if (!listed[page][line]) {
        EXPECT_EQ(text, " ") << "a blank line is one space";
      }
      EXPECT_TRUE(std::all_of(record.begin() + 1 + record[0], record.end(),
                              [](std::uint8_t b) { return b == 0; }));
      if (text.size() == 1) continue;
      EXPECT_NE(text.back(), ' ') << "trailing space";
      for (unsigned char c : text) EXPECT_TRUE((c >= 0x20 && c <= 0x7E) || c == 0xFE) << int(c);
    }
  }
}

TEST(Pages, OurTelephoneNumbersAddressAndNames) {
  const std::regex number(R"(\+\d\d-\(0\)\d\d-\d{7})");
  EXPECT_EQ(LineText(1, 9).substr(0, 17), "CaLL dA NuMbAZ : ");
  EXPECT_TRUE(std::regex_match(LineText(1, 9).substr(17), number)) << LineText(1, 9);
  EXPECT_TRUE(std::regex_match(LineText(1, 10).substr(17), number)) << LineText(1, 10);
  // Both begin at x = 30 + 8 * 17.
  EXPECT_EQ(LineText(1, 10).find_first_not_of(' '), 17u);

  const std::string address = LineText(2, 4);
  EXPECT_NE(address.find(".example."), std::string::npos) << address;
  EXPECT_EQ(address.find(' '), std::string::npos) << address;

  // All names of a page end in one cell: x = 182 on pages 3 to 6, 206 on page 7.
  struct List {
    int page;
    std::vector<int> lines;
    int last_cell_x;
  };
  for (const List& list : {List{3, {3, 5, 7, 9}, 182}, List{4, {2, 3, 4, 5, 6, 7, 8, 9, 10}, 182},
                           List{5, {2, 3, 4, 5, 6, 7, 8, 9, 10}, 182}, List{6, {2, 4, 6, 8}, 182},
                           List{7, {2, 4}, 206}}) {
    for (int line : list.lines) {
      const std::string text = LineText(list.page, line);
      EXPECT_EQ(LastCellX(static_cast<int>(text.size())), list.last_cell_x) << text;
      EXPECT_GT(LeadingSpaces(text), 0) << text;
    }
  }
}

TEST(Pages, LongestLinesAndTheSquares) {
  int longest = 0;
  for (int page = 1; page <= 7; ++page) {
    for (int line = 0; line < 12; ++line) {
      longest = std::max(longest, static_cast<int>(TextPages[page - 1][line][0]));
    }
  }
  EXPECT_EQ(longest, 34);
  for (int line : {7, 9, 10}) {
    EXPECT_EQ(LastCellX(static_cast<int>(LineText(1, line).size())), 294);
    EXPECT_EQ(LastCellX(static_cast<int>(LineText(1, line).size())) + 7, 301);
  }
  const std::string squares = LineText(1, 4);
  EXPECT_EQ(std::count(squares.begin(), squares.end(), '\xFE'), 4);
}

TEST(Pages, LineOrigins) {
  const int ys[12] = {9, 18, 27, 36, 45, 53, 62, 71, 80, 89, 98, 107};
  for (int line = 0; line < 12; ++line) {
    EXPECT_EQ(intro::LineOrigins[line].x, 30) << "line " << line;
    EXPECT_EQ(intro::LineOrigins[line].y, ys[line]) << "line " << line;
  }
}

TEST(Pages, BallBitmapAndShades) {
  const auto& ball = intro::BallSprite;
  ASSERT_EQ(ball.size(), 180u);
  for (std::uint8_t p : ball) EXPECT_TRUE(p == 0 || (p >= 41 && p <= 47)) << int(p);
  // The highlight sits above and right of the centre (7, 5.5).
  for (int i = 0; i < 180; ++i) {
    if (ball[i] != 41) continue;
    EXPECT_GT(i % 15, 7);
    EXPECT_LT(i / 15, 6);
  }
  // The outermost pixel of every row and every column carries a rim shade.
  auto rim = [](std::uint8_t p) { return p == 46 || p == 47; };
  for (int r = 0; r < 12; ++r) {
    const auto row = ball.begin() + 15 * r;
    const auto first = std::find_if(row, row + 15, [](std::uint8_t p) { return p != 0; });
    const auto last =
        std::find_if(std::make_reverse_iterator(row + 15), std::make_reverse_iterator(row),
                     [](std::uint8_t p) { return p != 0; });
    EXPECT_TRUE(rim(*first)) << "row " << r;
    EXPECT_TRUE(rim(*last)) << "row " << r;
  }
  EXPECT_EQ(ball[0 * 15 + 6], 47);
  EXPECT_EQ(ball[4 * 15 + 8], 41);
  EXPECT_EQ(ball[11 * 15 + 10], 47);

  const std::uint8_t shades[7][4] = {{41, 50, 40, 48}, {42, 40, 30, 35}, {43, 30, 20, 32},
                                     {44, 20, 10, 29}, {45, 10, 0, 26},  {46, 1, 1, 13},
                                     {47, 1, 1, 10}};
  for (int i = 0; i < 7; ++i) {
    const intro::BallShade& s = intro::BallShades[i];
    EXPECT_EQ((std::array<int, 4>{s.index, s.red, s.green, s.blue}),
              (std::array<int, 4>{shades[i][0], shades[i][1], shades[i][2], shades[i][3]}))
        << "shade " << i;
  }
}

}  // namespace
