// The letter finder on the intro's own frames: each page, once written, is found letter for
// letter at its place, and nothing else is (not the logo, not the ball, not the letter in
// flight).
#include "host/term/letters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "intro/scene.h"
#include "tools/common/headless_machine.h"

namespace host::term {
namespace {

using Key = std::tuple<int, int, int>;  // x, y, code

// Where the page's letters stand once it is written: the glyph's top row is one below the
// line's origin, letters 8 pixels apart. `all`: the last letter too, which is on the screen for
// one frame only (the next page starts at once), too short to count as landed.
std::set<Key> PageLetters(int page, bool all) {
  std::set<Key> letters;
  Key last{};
  for (int line = 0; line < intro::kLinesPerPage; ++line) {
    const auto& text = intro::TextPages[static_cast<std::size_t>(page)][line];
    for (int k = 1; k <= text[0]; ++k) {
      if (text[k] == ' ') continue;
      last = {intro::LineOrigins[line].x + 8 * (k - 1), intro::LineOrigins[line].y + 1, text[k]};
      letters.insert(last);
    }
  }
  if (!all) letters.erase(last);
  return letters;
}

std::string Describe(const std::set<Key>& keys) {
  std::string text;
  for (const auto& [x, y, code] : keys) {
    text += "'" + std::string(1, static_cast<char>(code)) + "' at " + std::to_string(x) + "," +
            std::to_string(y) + "; ";
    if (text.size() > 300) return text + "...";
  }
  return text;
}

// A whole cycle, every frame through the finder: what has landed never holds a letter the
// pages do not put there (the logo's edges and dots, the ball, the letter in flight, a part of
// a letter that looks like another), and at each page's last frame it holds that whole page
// but the letter that has just arrived.
TEST(LetterFinderTest, FindsEachPageWholeAndNothingElse) {
  LetterFinder finder;
  const std::uint64_t frames = intro::FramesForCycles(1);
  std::set<Key> all_pages;
  for (int page = 0; page < intro::kPageCount; ++page) {
    const auto letters = PageLetters(page, true);
    all_pages.insert(letters.begin(), letters.end());
  }
  std::vector<std::set<Key>> pages_seen;  // the landed letters at each page's end
  std::set<Key> previous;
  std::string stray;
  host::HeadlessHost host;
  host.HoldEscapeFrom(frames);
  host.SetFrameHandler([&](const host::Frame& shown) {
    const std::uint64_t frame = shown.number;
    finder.Update(platform::DisplayMemory());
    std::set<Key> now;
    for (const Letter& l : finder.landed()) {
      now.insert({l.x, l.y, l.code});
      if ((l.colour != 15 || l.background != 0) && stray.empty()) {
        stray = "frame " + std::to_string(frame) + ": '" +
                std::string(1, static_cast<char>(l.code)) + "' at " + std::to_string(l.x) + "," +
                std::to_string(l.y) + " in colour " + std::to_string(l.colour) + " on " +
                std::to_string(l.background);
      }
    }
    for (const Key& k : now) {
      if (!all_pages.contains(k) && stray.empty()) {
        stray = "frame " + std::to_string(frame) + ": " + Describe({k});
      }
    }
    // A new page starts from the backdrop: most letters go at once.
    if (now.size() + 10 < previous.size()) pages_seen.push_back(previous);
    previous = std::move(now);
  });
  tools::BootHeadless(host);
  platform::RunProgram(intro::RunIntro);
  pages_seen.push_back(previous);
  EXPECT_EQ(stray, "");
  ASSERT_EQ(pages_seen.size(), static_cast<std::size_t>(intro::kPageCount));
  for (int page = 0; page < intro::kPageCount; ++page) {
    const auto expected = PageLetters(page, false);
    const auto& seen = pages_seen[static_cast<std::size_t>(page)];
    std::set<Key> missing;
    std::set<Key> extra;
    for (const Key& k : expected) {
      if (!seen.contains(k)) missing.insert(k);
    }
    for (const Key& k : seen) {
      if (!expected.contains(k)) extra.insert(k);
    }
    EXPECT_TRUE(missing.empty() && extra.empty())
        << "page " << page + 1 << ": missing " << Describe(missing) << " extra " << Describe(extra);
  }
}

TEST(LetterFinderTest, CodePage437AsUnicode) {
  EXPECT_EQ(Cp437ToUnicode('A'), U'A');
  EXPECT_EQ(Cp437ToUnicode(0xFE), U'\u25A0');
  EXPECT_EQ(Cp437ToUnicode(0x82), U'\u00E9');
  EXPECT_EQ(Cp437ToUnicode(0x07), 0u);
}

}  // namespace
}  // namespace host::term
