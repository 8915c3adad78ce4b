// How the native programs' host is set up: the settings read from the environment at start
// (the intro itself reads no arguments; these only choose how the machine it runs on behaves).
// One table holds every setting, its values, its default and its help: the reader, the error
// messages and the manual page's ENVIRONMENT section all come from it.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_script.h"
#include "host/look.h"
#include "platform/pc.h"

namespace host {

// ZORVEX_TERM: how the terminal draws. The names are the table's.
enum class TermMode : std::uint8_t {
  kKitty,      // kitty graphics protocol: the scaler's frame, changed rectangles only
  kSixel,      // sixel images of the scaler's frame, changed cell rectangles only
  kTruecolor,  // block symbols in 24-bit colour
  k256,        // block symbols in the 256-colour palette
  k16,         // block symbols in 16 colours
  k8,          // block symbols in 8 colours
  kCp437,      // a BBS door's ANSI: CP437 block and shade bytes, 16 colours (bold for bright),
               // backgrounds in 8, no UTF-8
};
// The name ZORVEX_TERM gives the mode.
std::string_view TermModeName(TermMode mode);

// ZORVEX_PRESENT: how the window draws its frame.
enum class PresentPath : std::uint8_t {
  kSurface,   // our own scaler into the window surface
  kRenderer,  // an SDL renderer texture
};

// ZORVEX_TERM_SIZE: a terminal's size in character cells, each side 1..kLargestTermSide.
struct TermCells {
  int cols = 0;
  int rows = 0;
  bool operator==(const TermCells&) const = default;
};
inline constexpr int kLargestTermSide = 1000;

// What the user sets about the host, from environment variables, read into types. Every field
// has its default here.
struct HostSettings {
  enum class Kind : std::uint8_t { kWindow, kHeadless, kTerminal };
  Kind host = Kind::kWindow;
  bool host_chosen = false;  // ZORVEX_HOST given explicitly
  platform::MachineConfig machine{};
  std::vector<ScriptedKey> keys;       // keys for the headless host
  double pace_hz = -1;                 // frames a second; 0 unpaced; < 0 the host's default
  bool stats = false;                  // report frame statistics on standard error at the end
  int scale = 0;                       // window scale; 0 the largest 4:3 size that fits
  bool square_pixels = false;          // aspect: 4:3 by default, square pixels (16:10) on request
  std::optional<PresentPath> present;  // none: the surface, or the renderer for vsync
  bool vsync = false;
  Look look = Look::kSharp;           // window and page: the exact frames, or a VGA monitor's glass
  std::optional<TermMode> term_mode;  // none: as the terminal says
  std::optional<TermCells> term_size;  // none: as the terminal says
  long baud = 0;                       // terminal: bits a second the output may use; 0 no limit
};

// One row of the table.
struct Setting {
  std::string_view name;
  // What it takes, as the manual writes it: alternatives separated by "|"; "<word>" stands for
  // a value of that kind; anything else is written as it is ("0..9", "4:3").
  std::string_view values;
  std::string_view fallback;  // the default, in words
  std::string_view help;      // what it does, in a line
  // Reads `text` into `into`; false when it is not a value the setting takes, with `why` left
  // empty (the message then lists the values) or saying what is wrong.
  bool (*read)(const Setting& self, std::string_view text, HostSettings& into, std::string& why);
};

// Every setting, in the order the manual lists them.
std::span<const Setting> AllSettings();
const Setting* FindSetting(std::string_view name);
// The values as an error message gives them: "window, terminal or headless", "COLSxROWS".
std::string ExpectedValues(const Setting& setting);

// Reads the settings from the environment. A value that cannot be read gives an error text
// (NAME="value": expected ...), for the first such setting in the table.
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
