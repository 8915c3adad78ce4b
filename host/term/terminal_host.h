// The terminal host: the intro on standard input and output, drawn with libchafa.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/settings.h"

namespace host {

// Makes the terminal host for these settings, or gives nullptr and a reason.
std::unique_ptr<Host> MakeTerminalHost(const HostSettings& settings, std::string& error);

// What a door knows of its line beyond the settings.
struct TerminalLine {
  bool telnet = false;    // standard input and output are a raw telnet connection
  bool ask_kitty = true;  // ask whether the terminal speaks the kitty keyboard protocol
  // The mode where ZORVEX_TERM is not set, in place of the one the environment and the device
  // attributes suggest; a telnet caller's terminal type still overrides it. None: as for
  // zorvex.
  std::optional<TermMode> default_mode;
};
std::unique_ptr<Host> MakeTerminalHost(const HostSettings& settings, const TerminalLine& line,
                                       std::string& error);

}  // namespace host
