// The seam between the stand-in PC and the machine it really runs on. A host shows display
// memory through the DAC, paces frames and turns its own input into keyboard bytes. The core
// never sees which host it has.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/pc.h"

namespace host {

class Host {
 public:
  virtual ~Host() = default;
  // Whether a display can be had: the answer behind the VGA probe.
  virtual bool HasDisplay() = 0;
  // The video BIOS set a mode (mode 13h entered, or the earlier mode restored).
  virtual void ModeSet(std::uint8_t /*mode*/) {}
  // A whole frame went to display memory: show it, pace, and queue any keyboard bytes.
  virtual void FrameWritten() = 0;
  // The program's main procedure has returned or ended.
  virtual void ProgramEnded(int /*exit_code*/) {}
};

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

}  // namespace host
