// Starting a program on the host that the settings choose.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"
#include "host/settings.h"

namespace host {

// Makes the window host, or gives nullptr and a reason.
using WindowHostFactory = std::unique_ptr<Host> (*)(const HostSettings& settings,
                                                    std::string& error);

// Makes the terminal host (on standard input and output), or gives nullptr and a reason.
using TerminalHostFactory = WindowHostFactory;

// Which host to make: the one ZORVEX_HOST names; else the window when there is a display
// (DISPLAY or WAYLAND_DISPLAY), the terminal when there is none and standard input and output
// are both terminals, and otherwise the window still (whose VGA probe then refuses). A build
// without the window host chooses as if there were no display.
HostSettings::Kind ChooseHost(const HostSettings& settings, bool have_terminal_host,
                              bool have_window_host = true);

// The exit code for a setting the program cannot use (ReadSettings' error), or a host that
// ZORVEX_HOST names and that cannot be made.
inline constexpr int kBadSettingExit = 2;

// Boots the machine on the host the settings choose and runs the program's main procedure on
// it. Gives the program's exit code, or kBadSettingExit for a chosen host that cannot be made
// (the window asked for in a build without it among them; where it would be chosen unasked,
// the machine has no VGA and the program refuses by its own path).
int RunHosted(const HostSettings& settings, void (*main_procedure)(), WindowHostFactory make_window,
              TerminalHostFactory make_terminal = nullptr);

}  // namespace host
