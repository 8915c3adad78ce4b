// How the native programs' host is set up: the settings read from the environment at start
// (the intro itself reads no arguments; these only choose how the machine it runs on behaves).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/look.h"
#include "platform/pc.h"

namespace host {

// What the user sets about the host, from environment variables (the intro itself reads no
// arguments). Every field has its default here.
struct HostSettings {
  enum class Kind : std::uint8_t { kWindow, kHeadless, kTerminal };
  Kind host = Kind::kWindow;
  bool host_chosen = false;  // ZORVEX_HOST given explicitly
  platform::MachineConfig machine{};
  std::string keys;            // scripted keys for the headless host: "FRAME:HEX[ HEX...],..."
  double pace_hz = -1;         // frames a second; 0 unpaced; < 0 the host's default
  bool stats = false;          // report frame statistics on standard error at the end
  int scale = 0;               // window scale; 0 the largest 4:3 size that fits
  bool square_pixels = false;  // aspect: 4:3 by default, square pixels (16:10) on request
  std::string present;         // window presentation path: "", "surface" or "renderer"
  bool vsync = false;
  Look look = Look::kSharp;  // window and page: the exact frames, or a VGA monitor's glass
  std::string term_mode;  // terminal: "" as the terminal says, else kitty, sixel, truecolor, 256,
                          // 16, 8 or cp437
  long baud = 0;          // terminal: bits a second the output may use; 0 no limit
};

// Reads the settings from the environment. A value that cannot be read gives an error text.
struct SettingsResult {
  HostSettings settings;
  std::string error;  // empty when all went well
};
SettingsResult ReadSettings();
// The same from any lookup (tests pass their own).
SettingsResult ReadSettings(std::optional<std::string> (*lookup)(const char* name));
// The lookup ReadSettings uses: an environment variable, none when unset or empty.
std::optional<std::string> FromEnvironment(const char* name);

}  // namespace host
