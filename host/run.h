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

// Reads the host settings, boots the machine on the chosen host and runs the program's main
// procedure on it. Gives the program's exit code, or 2 for settings it cannot use (and for the
// window asked for in a build without it; where it would be chosen unasked, the machine has no
// VGA and the program refuses by its own path).
int RunHosted(void (*main_procedure)(), WindowHostFactory make_window,
              TerminalHostFactory make_terminal = nullptr);

}  // namespace host
