// zorvex-record's command line: refusals before any work, leaving nothing behind; a stopped
// run leaving nothing either; the same command giving the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "tests/record/record_support.h"

namespace {

// One refused command line and a fragment that its single error line must contain; the fragment is
// matched as a substring, so "--fps" accepts any message that names the option.
struct Refusal {
  std::vector<std::string> args;  // "DIR" stands for the test's folder
  std::string says;
};

// Each case runs the tool once in a fresh folder that holds only an "a.gif" folder and a regular
// "file". A refusal must exit 2, print exactly one stderr line that starts with "zorvex-record: "
// and holds the fragment, write nothing to stdout, and leave the folder's two entries as they
// were, so no partial output or extra file survives.
TEST(CommandLine, RefusesWithOneLineAndExitTwoLeavingNothing) {
  // Paths like "DIR/missing/a.mp4" name a parent that does not exist. "DIR/file/b.gif" puts a name
  // under a regular file, and "DIR/a.gif" names the prepared folder. The "--fps 60" case needs the
  // value itself in the message, not just the option.
  const std::vector<Refusal> cases = {
      {{"--out", "DIR/b.gif", "--bogus"}, "--bogus"},
      {{"--frames", "10"}, "--out"},
      {{"--out", "DIR/b.gif", "--scale", "0"}, "--scale"},
      {{"--out", "DIR/b.gif", "--scale", "two"}, "--scale"},
      {{"--out", "DIR/b.gif", "--aspect", "16:9"}, "--aspect"},
      {{"--out", "DIR/b.gif", "--fps", "50"}, "--fps"},
      {{"--out", "DIR/b.gif", "--fps", ""}, "--fps"},
      {{"--out", "DIR/a.mp4", "--fps", ""}, "--fps"},
      {{"--out", "DIR/b.gif", "--scale", ""}, "--scale"},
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
      {{"--out", "DIR/b.gif", "--baud", "2400"}, "--baud"},
      {{"--out", "DIR/ad.ans", "--baud", "100"}, "--baud"},
      {{"--out", "DIR/ad.ans", "--cast-mode", "16"}, "--cast-mode"},
      {{"--out", "DIR/ad.ans", "--scale", "2"}, "--scale"},
      {{"--out", "DIR/ad.cast", "--cast-size", "80"}, "--cast-size"},
      {{"--out", "DIR/ad.cast", "--cast-size", "80x24x1"}, "--cast-size"},
      {{"--out", "DIR/ad.cast", "--cast-size", "10x5"}, "--cast-size"},
      {{"--out", "DIR/ad.cast", "--cast-mode", "cp437"}, "--cast-mode"},
      {{"--out", "DIR/ad.cast", "--baud", "9600"}, "--baud"},
      {{"--out", "DIR/missing/ad.ans"}, "cannot write"},
      {{"--out", "DIR/missing/ad.cast"}, "cannot write"},
  };
  for (const Refusal& c : cases) {
    record_test::TempFolder folder;
    std::filesystem::create_directory(folder.path() / "a.gif");  // a folder where a file is asked
    { std::ofstream(folder.path() / "file") << "x"; }            // a file where a folder is asked
    std::vector<std::string> args = c.args;
    std::string shown;
    for (std::string& arg : args) {
      // A prefix test: rfind with position 0 only matches at the start. substr(3) keeps the slash,
      // so "DIR/b.gif" becomes "<folder>/b.gif". The joined arguments label any failure through
      // SCOPED_TRACE.
      if (arg.rfind("DIR", 0) == 0) arg = folder.path().string() + arg.substr(3);
      shown += arg + " ";
    }
    SCOPED_TRACE(shown);
    const auto run = record_test::RunTool(args);
    EXPECT_EQ(run.exit_code, 2);
    // Counting newlines demands exactly one terminated line: an unterminated message or a second
    // line both fail.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.err.rfind("zorvex-record: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    // Anything the tool created, even an emptied temporary, would appear here as a third name.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.gif", "file"}));
  }
}

// Both runs must exit 0 with an empty stderr. The version output is exactly "zorvex-record ", the
// build's version macro and one newline.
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

// The help and the version are the whole of such a run: when they cannot be written, the
// run failed.
TEST(CommandLine, HelpOrVersionThatCannotBeWrittenFails) {
  // Writes to /dev/full fail with "no space", so stdout can never take the text. The run must
  // report it on stderr, sent to a file here, and exit 1 instead of 0.
  for (const std::string option : {"--help", "--version"}) {
    SCOPED_TRACE(option);
    record_test::TempFolder folder;
    const std::string err = (folder.path() / "err").string();
    const int code = record_test::Shell(record_test::Quote(ZORVEX_RECORD) + " " + option +
                                        " >/dev/full 2>" + record_test::Quote(err));
    EXPECT_EQ(code, 1);
    EXPECT_NE(record_test::ReadFile(err).find("cannot write to standard output"), std::string::npos)
        << record_test::ReadFile(err);
  }
}

// A name as long as the file system takes (255 bytes here) is written: nothing longer is added
// to it on the way.
TEST(CommandLine, TheLongestNameTheFolderTakesIsWritten) {
  for (const std::string tail : {".gif", ".mp4", "%05d.png"}) {
    SCOPED_TRACE(tail);
    record_test::TempFolder folder;
    // For ".gif" and ".mp4" the name is 251 'a's plus the 4-byte suffix, 255 bytes. For the
    // pattern it is 242 'a's plus "%05d.png", 250 bytes. Each frame file then reads 242 'a's plus
    // "00001.png", 251 bytes.
    const std::size_t length = tail == "%05d.png" ? 255 - 5 : 255;
    const std::string out = std::string(length - tail.size(), 'a') + tail;
    const auto run =
        record_test::RunTool({"--out", (folder.path() / out).string(), "--frames", "2"});
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<std::string> expected = {out};
    if (tail == "%05d.png") {
      const std::string stem = out.substr(0, out.size() - tail.size());
      expected = {stem + "00001.png", stem + "00002.png"};
    }
    EXPECT_EQ(folder.Names(), expected);
  }
}

// Past the file-size limit (ulimit -f) the write fails as any write does: one line, exit 1,
// nothing kept; the recorder is not ended by SIGXFSZ.
TEST(CommandLine, AFileSizeLimitIsAWriteError) {
  struct Case {
    std::string out;
    std::string says;
  };
  for (const Case& c : {Case{"a.gif", "File too large"}, Case{"a.mp4", "ffmpeg"}}) {
    SCOPED_TRACE(c.out);
    record_test::TempFolder folder;
    const std::string err = (folder.path() / "err").string();
    const std::string out = (folder.path() / "out").string();
    // Output goes to its own subfolder so the final emptiness check is not affected by the err
    // file beside it.
    std::filesystem::create_directory(out);
    // 20 blocks of 512 bytes, set in the shell that then becomes the recorder.
    const int code = record_test::Shell(
        "ulimit -f 20 && exec " + record_test::Quote(ZORVEX_RECORD) + " --out " +
        record_test::Quote(out + "/" + c.out) + " --frames 600 2>" + record_test::Quote(err));
    const std::string text = record_test::ReadFile(err);
    EXPECT_EQ(code, 1) << text;
    EXPECT_EQ(text.rfind("zorvex-record: ", 0), 0u) << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    // An iterator equal to the default one means the folder is empty. The streamed message, which
    // dereferences the first leftover entry, is only evaluated when the check fails.
    std::filesystem::directory_iterator entries(out);
    EXPECT_TRUE(entries == std::filesystem::directory_iterator()) << entries->path();
  }
}

// Two runs, each in its own folder, must give non-empty and identical bytes, both for a GIF file
// and for raw frames on stdout.
TEST(CommandLine, TheSameCommandGivesTheSameBytes) {
  for (const std::string name : {"a.gif", "-"}) {
    SCOPED_TRACE(name);
    std::string outputs[2];
    for (std::string& output : outputs) {
      record_test::TempFolder folder;
      const std::string path = name == "-" ? "-" : (folder.path() / name).string();
      const std::string sink = (folder.path() / "stdout").string();
      // With "-" the frames go to stdout, which RunTool's second argument sends to the sink file,
      // so the bytes are read from there.
      const auto run = record_test::RunTool({"--out", path, "--frames", "250"}, sink);
      ASSERT_EQ(run.exit_code, 0) << run.err;
      output = record_test::ReadFile(name == "-" ? sink : path);
    }
    EXPECT_FALSE(outputs[0].empty());
    // Comparing with == under EXPECT_TRUE reports a mismatch without printing the whole binary
    // output.
    EXPECT_TRUE(outputs[0] == outputs[1]);
  }
}

}  // namespace
