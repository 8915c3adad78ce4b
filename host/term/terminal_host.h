// The terminal host: the intro on standard input and output, drawn with libchafa.
#pragma once

#include <memory>
#include <string>

#include "host/host.h"
#include "host/settings.h"

namespace host {

// Makes the terminal host for these settings, or gives nullptr and a reason.
std::unique_ptr<Host> MakeTerminalHost(const HostSettings& settings, std::string& error);

}  // namespace host
