// zorvex-record's command line: refusals before any work, leaving nothing behind; a stopped
// run leaving nothing either; the same command giving the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/record/record_support.h"

namespace {

struct Refusal {
  std::vector<std::string> args;  // "DIR" stands for the test's folder
  std::string says;
};

TEST(CommandLine, RefusesWithOneLineAndExitTwoLeavingNothing) {
  const std::vector<Refusal> cases = {
      {{"--out", "DIR/b.gif", "--bogus"}, "--bogus"},
      {{"--frames", "10"}, "--out"},
      {{"--out", "DIR/b.gif", "--scale", "0"}, "--scale"},
      {{"--out", "DIR/b.gif", "--scale", "two"}, "--scale"},
      {{"--out", "DIR/b.gif", "--aspect", "16:9"}, "--aspect"},
      {{"--out", "DIR/b.gif", "--fps", "50"}, "--fps"},
      {{"--out", "DIR/b.gif", "--frames", "0"}, "--frames"},
      {{"--out", "DIR/b.gif", "--cycles", "-1"}, "--cycles"},
      {{"--out", "DIR/b.gif", "--cycles", "1", "--frames", "10"}, "excludes"},
      {{"--out", "DIR/b.gif", "--escape-at", "0"}, "--escape-at"},
      {{"--out", "DIR/a.avi"}, "cannot tell the format"},
      {{"--out", "DIR/a%d.mp4"}, "cannot tell the format"},
      {{"--out", "DIR/a.mp4", "--fps", "50"}, "--fps"},
      {{"--out", "DIR/b.gif", "--fps", "60"}, "--fps 60"},
      {{"--out", "-", "--fps", "35"}, "--fps"},
      {{"--out", "DIR/missing/a.mp4"}, "cannot write"},
      {{"--out", "DIR/missing/a.webm"}, "cannot write"},
      {{"--out", "DIR/a.png"}, "cannot tell the format"},
      {{"--out", "DIR/a%s.png"}, "cannot tell the format"},
      {{"--out", "DIR/a%d.gif"}, "cannot tell the format"},
      {{"--out", "DIR/f%05d.png", "--fps", "70"}, "--fps"},
      {{"--out", "DIR/missing/a.gif"}, "cannot write"},
      {{"--out", "DIR/missing/f%05d.png"}, "cannot write"},
      {{"--out", "DIR/a.gif"}, "is a folder"},
      {{"--out", "DIR/file/b.gif"}, "cannot write"},
  };
  for (const Refusal& c : cases) {
    record_test::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "a.gif");  // a folder where a file is asked
    { std::ofstream(folder.path() / "file") << "x"; }            // a file where a folder is asked
    std::vector<std::string> args = c.args;
    std::string shown;
    for (std::string& arg : args) {
      if (arg.rfind("DIR", 0) == 0) arg = folder.path().string() + arg.substr(3);
      shown += arg + " ";
    }
    SCOPED_TRACE(shown);
    const auto run = record_test::RunTool(args);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zorvex-record: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.gif", "file"}));
  }
}

TEST(CommandLine, HelpAndVersionGoToStandardOutput) {
  const auto help = record_test::RunTool({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--escape-at"), std::string::npos);
  EXPECT_NE(help.out.find("--version"), std::string::npos);
  EXPECT_EQ(help.err, "");
  const auto version = record_test::RunTool({"--version"});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, std::string("zorvex-record ") + ZORVEX_VERSION + "\n");
  EXPECT_EQ(version.err, "");
}

// A signal in the middle of a run: the temporary file goes, nothing appears under the name.
TEST(CommandLine, AStoppedRunLeavesNoFile) {
  record_test::TempFolder folder;
  const std::string path = (folder.path() / "long.gif").string();
  const int code = record_test::Shell("timeout --preserve-status -s TERM 0.5 " +
                                      record_test::Quote(ZORVEX_RECORD) + " --cycles 100 --out " +
                                      record_test::Quote(path) + " 2>/dev/null");
  EXPECT_EQ(code, 1);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{});
}

TEST(CommandLine, TheSameCommandGivesTheSameBytes) {
  for (const std::string name : {"a.gif", "-"}) {
    SCOPED_TRACE(name);
    std::string outputs[2];
    for (std::string& output : outputs) {
      record_test::TempFolder folder;
      const std::string path = name == "-" ? "-" : (folder.path() / name).string();
      const std::string sink = (folder.path() / "stdout").string();
      const auto run = record_test::RunTool({"--out", path, "--frames", "250"}, sink);
      ASSERT_EQ(run.exit_code, 0) << run.err;
      output = record_test::ReadFile(name == "-" ? sink : path);
    }
    EXPECT_FALSE(outputs[0].empty());
    EXPECT_TRUE(outputs[0] == outputs[1]);
  }
}

}  // namespace
