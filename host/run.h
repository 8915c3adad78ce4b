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

// Reads the host settings, boots the machine on the chosen host and runs the program's main
// procedure on it. Gives the program's exit code, or 2 for settings it cannot use.
int RunHosted(void (*main_procedure)(), WindowHostFactory make_window);

}  // namespace host
