// The intro's executable: the program on the host that the settings choose.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "host/run.h"
#include "host/settings.h"
#include "host/std_streams.h"
#if ZORVEX_TERMINAL_HOST
#include "host/term/terminal_host.h"
#endif
#if ZORVEX_WINDOW_HOST
#include "host/window_host.h"
#endif
#include "intro/driver.h"
#include "intro/scene.h"
#include "platform/pc.h"

namespace {

// The hosts this build has (a server's build may have no window, CMake's ZORVEX_WINDOW=OFF).
#if ZORVEX_WINDOW_HOST
constexpr host::WindowHostFactory kWindowHost = host::MakeWindowHost;
#else
constexpr host::WindowHostFactory kWindowHost = nullptr;
#endif
#if ZORVEX_TERMINAL_HOST
constexpr host::TerminalHostFactory kTerminalHost = host::MakeTerminalHost;
#else
constexpr host::TerminalHostFactory kTerminalHost = nullptr;
#endif

// Exit code of a run whose output could not be written.
constexpr int kOutputFailed = 3;

// ZORVEX_STATS: each page's frames on standard error as the page ends; nothing is kept.
void ReportPage(std::uint8_t page, std::uint64_t frames) {
  static unsigned long long cycle = 1;
  std::fprintf(stderr, "page %u (cycle %llu): %llu frames\n", static_cast<unsigned>(page), cycle,
               static_cast<unsigned long long>(frames));
  if (page == intro::kPageCount) ++cycle;
}

}  // namespace

int main() {
  host::OpenClosedStandardStreams();
  // A reader that has gone makes a write fail (EPIPE) instead of killing the program, so that
  // the run ends as for any output that cannot be written. SDL installs handlers for SIGINT and
  // SIGTERM alone, and only where none was set, so this choice stays.
  std::signal(SIGPIPE, SIG_IGN);
  // Read once, before anything runs: a value the program cannot use is refused whichever host
  // would have used it.
  const host::SettingsResult read = host::ReadSettings();
  if (!read.error.empty()) {
    std::fprintf(stderr, "zorvex: %s\n", read.error.c_str());
    return host::kBadSettingExit;
  }
  intro::LoadProgram();
  if (read.settings.stats) intro::SetPageObserver(ReportPage);
  const int code = host::RunHosted(read.settings, intro::RunIntro, kWindowHost, kTerminalHost);
  if (const int error = host::StandardOutputError(); error != 0) {
    std::fprintf(stderr, "zorvex: cannot write to standard output: %s\n", std::strerror(error));
    return kOutputFailed;
  }
  return code;
}
