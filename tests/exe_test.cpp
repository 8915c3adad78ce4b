// The real executable, run headless with the host settings: refusals, exit codes and output.
#include <gtest/gtest.h>

#include "tests/process.h"

namespace {

using testing_support::Lines;
using testing_support::RunProcess;

struct Case {
  const char* name;
  std::vector<std::pair<std::string, std::string>> env;
  int exit_code;
  std::vector<std::string> lines;
};

TEST(Executable, StartsOrRefusesAsTheMachineSays) {
  const std::string credit = "ZORVEX BBs intro by NoVaRiX";
  const Case cases[] = {
      {"class 6",
       {{"ZORVEX_CPU", "6"}},
       1,
       {"*ERROR* At least a 386+ cpu required to run this intro"}},
      {"free block 196,607",
       {{"ZORVEX_MEMORY", "196607"}},
       1,
       {"*ERROR* At least a 128kb required to run this intro"}},
      {"free block 196,608",
       {{"ZORVEX_MEMORY", "196608"}, {"ZORVEX_KEYS", "0:01"}},
       0,
       {"VGA card detected", "80586 processor detected", credit}},
      {"no VGA", {{"ZORVEX_VGA", "0"}}, 1, {"VGA card required"}},
      {"normal run",
       {{"ZORVEX_KEYS", "200:01"}},
       0,
       {"VGA card detected", "80586 processor detected", credit}},
      {"class 7",
       {{"ZORVEX_CPU", "7"}, {"ZORVEX_KEYS", "0:01"}},
       0,
       {"VGA card detected", "80386 processor detected", credit}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = c.env;
    env.emplace_back("ZORVEX_HOST", "headless");
    const auto result = RunProcess({ZORVEX_BINARY}, env);
    EXPECT_EQ(result.exit_code, c.exit_code) << result.err;
    EXPECT_EQ(Lines(result.out), c.lines);
  }
}

TEST(Executable, BadHostSettingIsOneLineAndExitTwo) {
  const auto result =
      RunProcess({ZORVEX_BINARY}, {{"ZORVEX_HOST", "headless"}, {"ZORVEX_CPU", "eleven"}});
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(Lines(result.err).size(), 1u) << result.err;
}

// Output that cannot be written (a full device) is reported in one line and ends the run with
// code 3, whatever the run itself would have given.
TEST(Executable, FailedWriteToStandardOutputIsAnError) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
  };
  const Case cases[] = {
      {"normal run", {{"ZORVEX_KEYS", "0:01"}}},
      {"refused start", {{"ZORVEX_CPU", "6"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto env = c.env;
    env.emplace_back("ZORVEX_HOST", "headless");
    const auto result = RunProcess({"/bin/sh", "-c", "exec \"$0\" >/dev/full", ZORVEX_BINARY}, env);
    EXPECT_EQ(result.exit_code, 3) << result.err;
    EXPECT_EQ(Lines(result.err),
              std::vector<std::string>{"zorvex: cannot write to standard output: No space left on "
                                       "device"});
  }
}

}  // namespace
