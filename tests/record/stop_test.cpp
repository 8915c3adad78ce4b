// zorvex-record ended by a signal whatever ffmpeg does (stalls without reading, reads all and
// never ends, ignores SIGTERM): it ends within a moment with one line and exit 1, nothing is
// left under the name or hidden beside it, and ffmpeg is not left running, also when the
// recorder itself is killed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/record/record_support.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// Whether process `pid` exists and is not a zombie.
bool Running(pid_t pid) {
  const std::string stat = record_test::ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t paren = stat.rfind(')');
  if (paren == std::string::npos || paren + 2 >= stat.size()) return false;
  const char state = stat[paren + 2];
  return state != 'Z' && state != 'X';
}

struct StopCase {
  std::string name;
  std::string out;   // the file asked for
  std::string fake;  // the fake ffmpeg's script after it notes its pid; empty: none is needed
  int signal;
};

// The fakes write their pid to PIDFILE once they stall.
const std::string kHangsWithoutReading = "echo $$ >PIDFILE\nexec sleep 1000\n";
const std::string kReadsAllAndHangs = "cat >/dev/null\necho $$ >PIDFILE\nexec sleep 1000\n";
const std::string kIgnoresTerm = "trap '' TERM\necho $$ >PIDFILE\nexec sleep 1000\n";

class StoppedRecording : public ::testing::TestWithParam<StopCase> {
 protected:
  // Starts zorvex-record with the fake ffmpeg first on the PATH; its standard error to a file.
  pid_t Start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {ZORVEX_RECORD};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& arg : all) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const std::string path = "PATH=" + bin_.path().string() + ":/usr/bin:/bin";
    const std::string err = err_.string();
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen("/dev/null", "r", stdin);
      std::freopen("/dev/null", "w", stdout);
      std::freopen(err.c_str(), "w", stderr);
      putenv(const_cast<char*>(path.c_str()));
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }

  // Waits for the recorder to end (a watchdog of 10 s turns a hang into a failure).
  ::testing::AssertionResult Ended(pid_t pid, int& status) {
    const auto deadline = Clock::now() + 10s;
    while (Clock::now() < deadline) {
      if (waitpid(pid, &status, WNOHANG) == pid) return ::testing::AssertionSuccess();
      std::this_thread::sleep_for(10ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return ::testing::AssertionFailure() << "still running 10 s after the signal";
  }

  record_test::TempFolder bin_;
  record_test::TempFolder folder_;
  std::filesystem::path err_ = bin_.path() / "stderr";
  std::filesystem::path pid_file_ = bin_.path() / "ffmpeg.pid";
};

TEST_P(StoppedRecording, EndsAtOnceLeavingNoFileAndNoFfmpeg) {
  const StopCase& c = GetParam();
  std::vector<std::string> args = {"--out", (folder_.path() / c.out).string()};
  if (c.fake.empty()) {
    args.insert(args.end(), {"--cycles", "100"});
  } else {
    std::string script = c.fake;
    script.replace(script.find("PIDFILE"), 7, record_test::Quote(pid_file_.string()));
    const auto ffmpeg = bin_.path() / "ffmpeg";
    { std::ofstream(ffmpeg) << "#!/bin/sh\n" << script; }
    std::filesystem::permissions(ffmpeg, std::filesystem::perms::owner_all);
    args.insert(args.end(), {"--frames", "30"});  // more than the pipe holds
  }
  const pid_t recorder = Start(args);
  ASSERT_GT(recorder, 0);

  // Signalled once ffmpeg stalls (or, for a GIF, once the recording is under way).
  pid_t ffmpeg = 0;
  const auto deadline = Clock::now() + 60s;
  while (!c.fake.empty() && ffmpeg == 0 && Clock::now() < deadline) {
    std::ifstream(pid_file_) >> ffmpeg;
    std::this_thread::sleep_for(20ms);
  }
  if (!c.fake.empty() && ffmpeg == 0) {
    kill(recorder, SIGKILL);
    waitpid(recorder, nullptr, 0);
    FAIL() << "the fake ffmpeg never stalled";
  }
  std::this_thread::sleep_for(c.fake.empty() ? 500ms : 200ms);
  kill(recorder, c.signal);
  int status = 0;
  ASSERT_TRUE(Ended(recorder, status));

  const std::string err = record_test::ReadFile(err_);
  if (c.signal == SIGKILL) {
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  } else {
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << err;
    const std::string name = sigabbrev_np(c.signal);
    EXPECT_EQ(err, "zorvex-record: stopped by SIG" + name + "; nothing kept\n");
  }
  EXPECT_EQ(folder_.Names(), std::vector<std::string>{});  // hidden files included
  if (ffmpeg != 0) {
    // A killed recorder's ffmpeg is ended by the kernel (the parent-death signal): a moment.
    const auto gone_by = Clock::now() + 5s;
    while (Running(ffmpeg) && Clock::now() < gone_by) std::this_thread::sleep_for(10ms);
    EXPECT_FALSE(Running(ffmpeg)) << "ffmpeg (pid " << ffmpeg << ") is still running";
    if (Running(ffmpeg)) kill(ffmpeg, SIGKILL);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Recorder, StoppedRecording,
    ::testing::Values(StopCase{"GifInt", "a.gif", "", SIGINT},
                      StopCase{"GifTerm", "a.gif", "", SIGTERM},
                      StopCase{"GifHup", "a.gif", "", SIGHUP},
                      StopCase{"GifQuit", "a.gif", "", SIGQUIT},
                      StopCase{"HangsWithoutReadingInt", "a.mp4", kHangsWithoutReading, SIGINT},
                      StopCase{"HangsWithoutReadingTerm", "a.mp4", kHangsWithoutReading, SIGTERM},
                      StopCase{"HangsWithoutReadingHup", "a.webm", kHangsWithoutReading, SIGHUP},
                      StopCase{"HangsWithoutReadingQuit", "a.mp4", kHangsWithoutReading, SIGQUIT},
                      StopCase{"HangsWithoutReadingKill", "a.mp4", kHangsWithoutReading, SIGKILL},
                      StopCase{"ReadsAllAndHangsInt", "a.mp4", kReadsAllAndHangs, SIGINT},
                      StopCase{"ReadsAllAndHangsTerm", "a.webm", kReadsAllAndHangs, SIGTERM},
                      StopCase{"ReadsAllAndHangsHup", "a.mp4", kReadsAllAndHangs, SIGHUP},
                      StopCase{"ReadsAllAndHangsKill", "a.mp4", kReadsAllAndHangs, SIGKILL},
                      StopCase{"IgnoresTermInt", "a.mp4", kIgnoresTerm, SIGINT}),
    [](const auto& info) { return info.param.name; });

}  // namespace
