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

// A setting the program cannot use: one line on standard error, nothing on standard output,
// exit code 2, whichever host was chosen. (The window host here has no display to find; it
// must refuse the key script and the terminal's settings before it looks for one.)
TEST(Executable, BadHostSettingIsOneLineAndExitTwo) {
  const std::vector<std::pair<std::string, std::string>> headless = {{"ZORVEX_HOST", "headless"}};
  const std::vector<std::pair<std::string, std::string>> window = {
      {"ZORVEX_HOST", "window"}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""}};
  const struct {
    const char* name;
    const char* value;
    const std::vector<std::pair<std::string, std::string>>* host;
  } cases[] = {
      {"ZORVEX_CPU", "eleven", &headless},
      {"ZORVEX_PACE", "1e-12", &headless},
      {"ZORVEX_PACE", "1001", &headless},
      {"ZORVEX_KEYS", ":01", &headless},
      {"ZORVEX_KEYS", "99999999999999999999:01", &headless},
      {"ZORVEX_KEYS", ":01", &window},
      {"ZORVEX_KEYS", "5:zz", &window},
      {"ZORVEX_TERM_SIZE", "wide", &window},
      {"ZORVEX_TERM", "vt52", &headless},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << "=" << c.value << " on the "
                                    << (c.host == &window ? "window" : "headless") << " host");
    auto env = *c.host;
    env.emplace_back(c.name, c.value);
    const auto result = RunProcess({ZORVEX_BINARY}, env);
    EXPECT_EQ(result.exit_code, 2) << result.err;
    EXPECT_EQ(result.out, "");
    ASSERT_EQ(Lines(result.err).size(), 1u) << result.err;
    EXPECT_NE(result.err.find(c.name), std::string::npos) << result.err;
  }
}

// Output that cannot be written (a full device, a pipe whose reader has gone) is reported in
// one line and ends the run with code 3, whatever the run itself would have given. The closed
// pipe's program starts with SIGPIPE's default action, as from a shell: the write must fail,
// not kill it.
TEST(Executable, FailedWriteToStandardOutputIsAnError) {
  const struct {
    const char* name;
    const char* shell_command;  // runs $0 with that standard output
    const char* reason;
  } outputs[] = {
      {"full device", "exec \"$0\" >/dev/full", "No space left on device"},
      {"reader gone", "exec 3> >(:); wait $!; exec env --default-signal=PIPE \"$0\" >&3 3>&-",
       "Broken pipe"},
  };
  const struct {
    const char* name;
    std::vector<std::pair<std::string, std::string>> env;
  } runs[] = {
      {"normal run", {{"ZORVEX_KEYS", "0:01"}}},
      {"refused start", {{"ZORVEX_CPU", "6"}}},
  };
  for (const auto& output : outputs) {
    for (const auto& run : runs) {
      SCOPED_TRACE(testing::Message() << run.name << ", " << output.name);
      auto env = run.env;
      env.emplace_back("ZORVEX_HOST", "headless");
      const auto result = RunProcess({"/bin/bash", "-c", output.shell_command, ZORVEX_BINARY}, env);
      EXPECT_EQ(result.exit_code, 3) << result.err;
      EXPECT_EQ(Lines(result.err),
                std::vector<std::string>{std::string("zorvex: cannot write to standard output: ") +
                                         output.reason});
    }
  }
}

}  // namespace
