// The real executable, headless, through a whole cycle of the seven pages: Escape goes down in
// the frame in which the last letter of page 7 arrives, so the cycle ends right after it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "intro/flyin.h"
#include "intro/orbit.h"
#include "intro/scene.h"
#include "tests/process.h"

namespace {

using testing_support::Lines;
using testing_support::RunProcess;

TEST(IntroEndToEnd, OneFullCycleThenTheCreditLine) {
  intro::BuildOrbit();
  std::uint64_t last_frame = 1;  // the backdrop
  std::vector<std::string> stats;
  for (int page = 0; page < intro::kPageCount; ++page) {
    const auto frames = intro::TimePage(intro::TextPages[page], 85).frames;
    last_frame += frames;
    stats.push_back("page " + std::to_string(page + 1) + " (cycle 1): " + std::to_string(frames) +
                    " frames");
  }
  const auto result =
      RunProcess({ZORVEX_BINARY}, {{"ZORVEX_HOST", "headless"},
                                   {"ZORVEX_KEYS", std::to_string(last_frame) + ":01"},
                                   {"ZORVEX_STATS", "1"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  const auto out = Lines(result.out);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "ZORVEX BBs intro by NoVaRiX");
  EXPECT_EQ(Lines(result.err), stats);
}

// Escape held before the first page: one pass without a letter, then the credit line.
TEST(IntroEndToEnd, EscapeFromTheStart) {
  const auto result =
      RunProcess({ZORVEX_BINARY},
                 {{"ZORVEX_HOST", "headless"}, {"ZORVEX_KEYS", "0:01"}, {"ZORVEX_STATS", "1"}});
  EXPECT_EQ(result.exit_code, 0) << result.err;
  ASSERT_FALSE(Lines(result.out).empty());
  EXPECT_EQ(Lines(result.out).back(), "ZORVEX BBs intro by NoVaRiX");
  std::vector<std::string> stats;
  for (int page = 1; page <= 7; ++page) {
    stats.push_back("page " + std::to_string(page) + " (cycle 1): 0 frames");
  }
  EXPECT_EQ(Lines(result.err), stats);
}

}  // namespace
