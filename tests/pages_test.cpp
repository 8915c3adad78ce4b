// The scene's stored data, by the rules the screen's layout sets for it: the headings and the
// right-aligned names, the lines' origins, the ball bitmap and its shades. (The lines' lengths,
// characters and telephone numbers are checked where the pages are written, at compile time.)
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <vector>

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

// The headings of pages 3 to 7: a word framed by "=\xFE=" on both sides, the squares drawn
// with the font's glyph FEh; and the four squares between the formats on page 1.
TEST(Pages, HeadingsAndSquares) {
  const std::string frame = "=\xFE=";
  for (int page = 3; page <= 7; ++page) {
    int line = 0;
    while (LineText(page, line) == " ") ++line;
    const std::string heading = LineText(page, line).substr(LeadingSpaces(LineText(page, line)));
    SCOPED_TRACE("page " + std::to_string(page) + " heading " + heading);
    ASSERT_GT(heading.size(), 2 * frame.size());
    EXPECT_EQ(heading.substr(0, frame.size()), frame);
    EXPECT_EQ(heading.substr(heading.size() - frame.size()), frame);
  }
  const std::string formats = LineText(1, 4);
  EXPECT_EQ(std::count(formats.begin(), formats.end(), '\xFE'), 4) << formats;
}

// Every name of a list ends in the same cell: on pages 3 to 6 at x = 182, on page 7 at 206.
// The names are the lines after the heading that are not blank.
TEST(Pages, NamesAreRightAligned) {
  for (const auto& [page, last_cell_x] :
       std::vector<std::pair<int, int>>{{3, 182}, {4, 182}, {5, 182}, {6, 182}, {7, 206}}) {
    int line = 0;
    while (LineText(page, line) == " ") ++line;  // the heading
    int names = 0;
    for (++line; line < intro::kLinesPerPage; ++line) {
      const std::string text = LineText(page, line);
      if (text == " ") continue;
      ++names;
      EXPECT_EQ(LastCellX(static_cast<int>(text.size())), last_cell_x)
          << "page " << page << " line " << line << ": " << text;
      EXPECT_GT(LeadingSpaces(text), 0) << "page " << page << " line " << line << ": " << text;
    }
    EXPECT_GT(names, 0) << "page " << page;
  }
}

// All lines start in one column; each line lies 9 rows below the one before, but line 5 only 8
// below line 4; every line's glyphs stay above the logo's name (row 116 on) and left of
// column 302.
TEST(Pages, LineOriginsAndTheTextArea) {
  for (int line = 0; line < intro::kLinesPerPage; ++line) {
    EXPECT_EQ(intro::LineOrigins[line].x, intro::LineOrigins[0].x) << "line " << line;
    if (line > 0) {
      EXPECT_EQ(intro::LineOrigins[line].y - intro::LineOrigins[line - 1].y, line == 5 ? 8 : 9)
          << "from line " << line - 1 << " to line " << line;
    }
  }
  EXPECT_GE(intro::LineOrigins[0].y + 1, 0);
  EXPECT_LT(intro::LineOrigins[intro::kLinesPerPage - 1].y + 8, 116);
  int widest = 0;
  for (int page = 1; page <= 7; ++page) {
    for (int line = 0; line < intro::kLinesPerPage; ++line) {
      widest = std::max(widest, LastCellX(static_cast<int>(LineText(page, line).size())) + 7);
    }
  }
  EXPECT_LE(widest, 301) << "text reaches past column 301";
}

// The ball: transparent or one of the shades 41..47; the lightest shade above and right of the
// centre; the outermost pixel of every row in a rim shade (46, 47). The shades, 41 to 47, each
// darker than the one before.
TEST(Pages, BallBitmapAndShades) {
  const auto& ball = intro::BallSprite;
  for (std::uint8_t p : ball) EXPECT_TRUE(p == 0 || (p >= 41 && p <= 47)) << int(p);
  int highlights = 0;
  for (int i = 0; i < intro::kBallWidth * intro::kBallHeight; ++i) {
    if (ball[i] != 41) continue;
    ++highlights;
    EXPECT_GT(i % intro::kBallWidth, 7) << "highlight at column " << i % intro::kBallWidth;
    EXPECT_LT(i / intro::kBallWidth, 6) << "highlight at row " << i / intro::kBallWidth;
  }
  EXPECT_GT(highlights, 0);
  auto rim = [](std::uint8_t p) { return p == 46 || p == 47; };
  for (int r = 0; r < intro::kBallHeight; ++r) {
    const auto row = ball.begin() + intro::kBallWidth * r;
    const auto end = row + intro::kBallWidth;
    const auto first = std::find_if(row, end, [](std::uint8_t p) { return p != 0; });
    ASSERT_NE(first, end) << "row " << r << " is empty";
    const auto last = std::find_if(std::make_reverse_iterator(end), std::make_reverse_iterator(row),
                                   [](std::uint8_t p) { return p != 0; });
    EXPECT_TRUE(rim(*first)) << "row " << r;
    EXPECT_TRUE(rim(*last)) << "row " << r;
  }

  for (std::size_t i = 0; i < intro::BallShades.size(); ++i) {
    const intro::BallShade& s = intro::BallShades[i];
    EXPECT_EQ(s.index, 41 + i);
    EXPECT_TRUE(s.red <= 63 && s.green <= 63 && s.blue <= 63) << "shade " << i << " is not 6-bit";
    if (i == 0) continue;
    const intro::BallShade& lighter = intro::BallShades[i - 1];
    EXPECT_LT(s.red + s.green + s.blue, lighter.red + lighter.green + lighter.blue)
        << "shade " << int(s.index) << " is not darker than " << int(lighter.index);
  }
}

}  // namespace
