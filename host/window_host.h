// The window host: the intro in a real window. Only its own files know how it is made.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"
#include "host/settings.h"

namespace host {

// Opens the window host for these settings, or gives nullptr and a reason.
std::unique_ptr<Host> MakeWindowHost(const HostSettings& settings, std::string& error);

}  // namespace host
