// Choosing the host and running the program on it.
#include "host/run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "host/headless_host.h"
#include "host/std_streams.h"

namespace host {

namespace {

// True only when the variable exists and is not empty, so an empty DISPLAY counts as no display.
bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

}  // namespace

HostSettings::Kind ChooseHost(const HostSettings& settings, bool have_terminal_host,
                              bool have_window_host) {
  // An explicit choice is returned even when this build lacks that host; RunHosted reports that
  // case.
  if (settings.host_chosen) return settings.host;
  if (have_window_host && (Set("DISPLAY") || Set("WAYLAND_DISPLAY"))) {
    return HostSettings::Kind::kWindow;
  }
  // Both standard input and standard output must be terminals; a pipe on either side skips the
  // terminal.
  if (have_terminal_host && isatty(0) == 1 && isatty(1) == 1) return HostSettings::Kind::kTerminal;
  return HostSettings::Kind::kWindow;
}

int RunHosted(const HostSettings& settings, void (*main_procedure)(), WindowHostFactory make_window,
              TerminalHostFactory make_terminal) {
  std::unique_ptr<Host> host;
  const HostSettings::Kind kind =
      ChooseHost(settings, make_terminal != nullptr, make_window != nullptr);
  // A terminal host that cannot be made ends the run, asked for or not; it never falls back to
  // headless.
  if (kind == HostSettings::Kind::kTerminal) {
    std::string error;
    if (make_terminal != nullptr) host = make_terminal(settings, error);
    if (!host) {
      std::fprintf(stderr, "zorvex: %s\n",
                   error.empty() ? "no terminal host in this program" : error.c_str());
      return kBadSettingExit;
    }
  }
  // A copy, so VGA can be turned off without touching the settings.
  platform::MachineConfig machine = settings.machine;
  if (kind == HostSettings::Kind::kWindow && make_window == nullptr) {
    if (settings.host_chosen) {
      std::fprintf(stderr,
                   "zorvex: this build has no window host (it was built without SDL2); "
                   "ZORVEX_HOST=terminal or headless\n");
      return kBadSettingExit;
    }
    // No window to show a picture in: the machine has no VGA, and the program refuses by its
    // own path, as the window does without a display.
    machine.vga = false;
  }
  if (kind == HostSettings::Kind::kWindow && make_window != nullptr) {
    std::string error;
    host = make_window(settings, error);
    if (!host && !error.empty()) std::fprintf(stderr, "zorvex: %s\n", error.c_str());
    // An unasked window that fails falls through to headless below, with the VGA still on.
    if (!host && settings.host_chosen) return kBadSettingExit;
  }
  if (!host) {
    // A pace_hz of zero or below becomes 0, an unpaced headless run.
    auto headless =
        std::make_unique<HeadlessHost>(settings.keys, settings.pace_hz > 0 ? settings.pace_hz : 0);
    headless->SetOutputHandler(WriteStandardOutput);
    host = std::move(headless);
  }
  // The host is owned here, so it outlives RunProgram, which runs after Boot.
  platform::Boot(machine, *host);
  return platform::RunProgram(main_procedure);
}

}  // namespace host
