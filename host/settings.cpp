// Host settings from environment variables: the table of every setting, and the reader that
// turns them into types once at start.
#include "host/settings.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <type_traits>

namespace host {
namespace {

// The alternatives of a values text ("a|b|c"), in order.
std::vector<std::string_view> Alternatives(std::string_view values) {
  // Splits on every '|', so "a|b|c" gives "a", "b", "c", and a text with no bar gives itself as
  // the one part. An empty text gives one empty part, and "a||b" gives an empty part between "a"
  // and "b".
  std::vector<std::string_view> parts;
  for (std::size_t start = 0;;) {
    const std::size_t bar = values.find('|', start);
    // On the last part `bar` is npos, so `bar - start` is huge; substr clamps it to the rest of
    // the text.
    parts.push_back(values.substr(start, bar - start));
    if (bar == std::string_view::npos) return parts;
    start = bar + 1;
  }
}

// True only when the whole text is one number; an empty text, trailing characters or a value out
// of T's range give false. When it is false, `value` may still have been written.
template <typename T>
bool ParseNumber(std::string_view text, T& value, int base = 10) {
  if (text.empty()) return false;
  if constexpr (std::is_floating_point_v<T>) {
    // strtod, not from_chars: the page's C++ library has no floating-point from_chars.
    const std::string copy(text);
    char* end = nullptr;
    value = static_cast<T>(std::strtod(copy.c_str(), &end));
    return end == copy.c_str() + copy.size();
  } else {
    // from_chars takes no sign '+', no leading space and no "0x". With base 16 it takes "ff" as
    // well as "FF". An unsigned T rejects "-1".
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    return ec == std::errc{} && end == text.data() + text.size();
  }
}

// Whether `value` is one the values text names: within a range "LOW..HIGH" or equal to a number.
template <typename T>
bool AmongValues(const Setting& self, T value, int base) {
  // Alternatives that do not parse as numbers, such as "<frame>:...", are skipped rather than
  // rejecting the value. For "1..1000|0", 0.5 misses the range and is not 0, so it is refused; 0
  // matches the second alternative.
  for (const std::string_view alternative : Alternatives(self.values)) {
    // "1..1000" splits at position 1 into low "1" and high "1000". Both ends are inclusive and are
    // parsed in the same base as the value.
    const std::size_t dots = alternative.find("..");
    if (dots == std::string_view::npos) {
      T only{};
      if (ParseNumber(alternative, only, base) && value == only) return true;
      continue;
    }
    T low{}, high{};
    if (ParseNumber(alternative.substr(0, dots), low, base) &&
        ParseNumber(alternative.substr(dots + 2), high, base) && low <= value && value <= high) {
      return true;
    }
  }
  return false;
}

// Readers for the table's kinds of setting.

// One of the alternatives: the one at the same place in `meanings` goes into `field`.
template <typename T, std::size_t N>
bool Choose(const Setting& self, std::string_view text, T& field,
            const std::array<T, N>& meanings) {
  // Matching is exact and case-sensitive, and position decides the meaning. With "4:3|square" and
  // kAspects {false, true}, "square" stores true. Alternatives past N can never be chosen, and
  // `field` is left alone when nothing matches.
  const auto alternatives = Alternatives(self.values);
  for (std::size_t i = 0; i < alternatives.size() && i < N; ++i) {
    if (alternatives[i] == text) {
      field = meanings[i];
      return true;
    }
  }
  return false;
}

// A number the values text allows.
template <typename T, typename Field>
bool Number(const Setting& self, std::string_view text, Field& field, int base = 10) {
  // T fixes how the text is parsed and compared; the result is then cast to the field's type.
  // ZORVEX_MEMORY parses as uint32, so "-5" is refused before the range check.
  T value{};
  if (!ParseNumber(text, value, base) || !AmongValues(self, value, base)) return false;
  field = static_cast<Field>(value);
  return true;
}

// Each array must list its meanings in the same order as its setting's values text, because Choose
// pairs them by position. ZORVEX_VGA's "0|1" maps to false, true.
constexpr std::array kOffOn{false, true};
constexpr std::array kHostKinds{HostSettings::Kind::kWindow, HostSettings::Kind::kTerminal,
                                HostSettings::Kind::kHeadless};
constexpr std::array kKeyboards{platform::KeyboardKind::kEnhanced, platform::KeyboardKind::kBasic,
                                platform::KeyboardKind::kOldBios};
constexpr std::array kAspects{false, true};  // square pixels
constexpr std::array kPresentPaths{PresentPath::kSurface, PresentPath::kRenderer};
constexpr std::array kLooks{Look::kSharp, Look::kCrt};
// In the order of ZORVEX_TERM's values.
constexpr std::array kTermModes{TermMode::kKitty, TermMode::kSixel, TermMode::kTruecolor,
                                TermMode::k256,   TermMode::k16,    TermMode::k8,
                                TermMode::kCp437};

// The optional stays empty unless a value is accepted. This keeps "not set" apart from every real
// choice, which the defaults of ZORVEX_PRESENT and ZORVEX_TERM depend on.
template <typename T, std::size_t N>
bool ChooseOptional(const Setting& self, std::string_view text, std::optional<T>& field,
                    const std::array<T, N>& meanings) {
  T value{};
  if (!Choose(self, text, value, meanings)) return false;
  field = value;
  return true;
}

// COLSxROWS, each side 1..kLargestTermSide.
bool ReadTermSize(std::string_view text, std::optional<TermCells>& field) {
  // Splits at the first 'x' or 'X': "80x25" gives 80 columns and 25 rows. "80x" and "x25" fail on
  // the empty side, and "80x25x3" fails because "25x3" is not one number. The field is written
  // only when both sides pass.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string_view::npos) return false;
  TermCells cells;
  auto side = [](std::string_view digits, int& value) {
    return ParseNumber(digits, value) && value >= 1 && value <= kLargestTermSide;
  };
  if (!side(text.substr(0, x), cells.cols) || !side(text.substr(x + 1), cells.rows)) return false;
  field = cells;
  return true;
}

using Text = std::string_view;
using Settings = HostSettings;

// Every setting. A reader gives false for a value it does not take; the message then lists the
// values, or says what `why` says.
constexpr std::array kTable{
    Setting{"ZORVEX_HOST", "window|terminal|headless",
            "the window where there is a display (DISPLAY or WAYLAND_DISPLAY set), else the "
            "terminal when standard input and output are both terminals, else the window still, "
            "whose VGA probe then refuses",
            "Where the intro plays: in a window; in the terminal on standard input and output (or "
            "a BBS door's socket or pipe), on its alternate screen, which is given back as it was "
            "on every way out; or headless, with no picture and no pacing, for tests and scripts.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              // This is set before the value is checked, so it becomes true even when Choose then
              // refuses the text.
              s.host_chosen = true;
              return Choose(self, text, s.host, kHostKinds);
            }},
    Setting{"ZORVEX_CPU", "0..9", "probed (a 586)",
            "The processor class the machine reports (6 a 286, 7 a 386, ...).",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return Number<int>(self, text, s.machine.cpu_class);
            }},
    Setting{"ZORVEX_VGA", "0|1", "1", "0 makes the VGA probe say there is none.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return Choose(self, text, s.machine.vga, kOffOn);
            }},
    Setting{"ZORVEX_MEMORY", "0..16777216", "573440",
            "The bytes of conventional memory free at start, as one block.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return Number<std::uint32_t>(self, text, s.machine.conventional_memory);
            }},
    Setting{"ZORVEX_KEYBOARD", "enhanced|basic|old", "enhanced",
            "What the BIOS keyboard services report: a 101-key keyboard, an 84-key one, or a BIOS "
            "without the extended services.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return Choose(self, text, s.machine.keyboard, kKeyboards);
            }},
    Setting{"ZORVEX_VIDEO_MODE", "00..FF", "03",
            "The video mode the shell left, in hex; bit 7 means the screen was not cleared.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              // Read in base 16, so "13" is stored as 19 and "93" as 147.
              return Number<unsigned>(self, text, s.machine.video_mode, 16);
            }},
    Setting{"ZORVEX_KEYS", "<frame>:<hex>[ <hex>...],...", "none",
            "Headless only: keyboard bytes (set-1 scan codes, in hex) delivered once that many "
            "frames have been shown; 0:01 holds Escape from the start, 5000:01 from frame 5000. "
            "The frame is a decimal number from 0 to 18446744073709551615.",
            [](const Setting&, Text text, Settings& s, std::string& why) {
              // ParseKeyScript fills `why` when it refuses, and ReadSettings then shows that
              // reason instead of listing the values.
              return ParseKeyScript(text, s.keys, why);
            }},
    Setting{"ZORVEX_PACE", "1..1000|0", "70.086 in a window or a terminal, unpaced headless",
            "Frames a second (a decimal fraction is allowed), or 0 for as fast as possible.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              // Parsed as a double, so "70.086" passes the 1..1000 range; only exactly 0 matches
              // the second alternative.
              return Number<double>(self, text, s.pace_hz);
            }},
    Setting{"ZORVEX_STATS", "0|1", "0",
            "1 prints on standard error, at the end, the frames of each page; in a window or a "
            "terminal also the frames shown (and skipped), the mean frame period, the "
            "99th-percentile deviation from the schedule and the CPU used; in a terminal also the "
            "bytes written.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return Choose(self, text, s.stats, kOffOn);
            }},
    Setting{"ZORVEX_SCALE", "1..16", "the largest that fits the desktop",
            "A window of N × 320 × 240 pixels (N × 320 × 200 with square pixels).",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return Number<int>(self, text, s.scale);
            }},
    Setting{"ZORVEX_ASPECT", "4:3|square", "4:3",
            "The shape a VGA monitor gave mode 13h, or square pixels; in the window and in the "
            "terminal.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return Choose(self, text, s.square_pixels, kAspects);
            }},
    Setting{"ZORVEX_PRESENT", "surface|renderer", "surface, or renderer when ZORVEX_VSYNC is 1",
            "How the window draws: our own scaler into the window surface, or an SDL renderer "
            "texture.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return ChooseOptional(self, text, s.present, kPresentPaths);
            }},
    Setting{"ZORVEX_VSYNC", "0|1", "0",
            "1 waits for the display's vertical sync (on the renderer path).",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return Choose(self, text, s.vsync, kOffOn);
            }},
    Setting{"ZORVEX_LOOK", "sharp|crt", "sharp",
            "How the window and the page draw the picture: sharp shows the exact frames; crt "
            "shows them as a VGA monitor did, drawn with OpenGL (WebGL2 in the page): each row "
            "scanned twice, 400 scanlines with dark gaps between them (one scanline a row where "
            "the picture is less than 1000 pixels high), an aperture grille, the beam's spot a "
            "little wider than a pixel, and the picture as bright overall as the sharp one. "
            "Below 600 pixels high, or where no OpenGL 3.3 (nor OpenGL ES 3.0 or 2.0) can be "
            "had, it is drawn sharp; ZORVEX_STATS=1 says so on standard error. Ctrl+F6 switches "
            "between the two while the intro runs.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return Choose(self, text, s.look, kLooks);
            }},
    Setting{"ZORVEX_TERM", "kitty|sixel|truecolor|256|16|8|cp437",
            "what chafa's terminal database makes of the environment (TERM, COLORTERM, ...), or "
            "sixel where the terminal's device attributes say it draws them",
            "How the terminal host draws: pixels with the kitty graphics protocol or sixel images "
            "(the window's scaled frame, at the terminal's cell size), or block symbols in 24-bit, "
            "256, 16 or 8 colours. cp437 is for BBS doors: CP437 block and shade bytes, ANSI-BBS "
            "colours (SGR 30-37 and 40-47, bold for bright), no UTF-8.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              return ChooseOptional(self, text, s.term_mode, kTermModes);
            }},
    Setting{"ZORVEX_TERM_SIZE", "<cols>x<rows>",
            "the terminal's own word, else where the cursor lands when sent to the far corner, "
            "else 80x25",
            "The terminal's size in character cells, each side 1..1000, where the system cannot "
            "say it (a BBS door's socket or pipe).",
            [](const Setting&, Text text, Settings& s, std::string&) {
              return ReadTermSize(text, s.term_size);
            }},
    Setting{"ZORVEX_BAUD", "300..1000000000", "no limit",
            "Holds the terminal's output to this many bits a second, 10 bits a byte, as a modem "
            "line would. Frames the line cannot carry are skipped: the intro keeps its pace, and "
            "the terminal gets the newest frame when the line is free.",
            [](const Setting& self, Text text, Settings& s, std::string&) {
              // A long holds every value up to 1000000000, while the range check keeps out
              // anything below 300.
              return Number<long>(self, text, s.baud);
            }},
};

}  // namespace

// Relies on kTermModes being in the order of ZORVEX_TERM's values. The mode at index i takes the
// name of alternative i, and a mode not in the array gets "?".
std::string_view TermModeName(TermMode mode) {
  // FindSetting cannot give null here because ZORVEX_TERM is in kTable.
  const auto names = Alternatives(FindSetting("ZORVEX_TERM")->values);
  for (std::size_t i = 0; i < kTermModes.size(); ++i) {
    if (kTermModes[i] == mode) return names.at(i);
  }
  return "?";
}

// The span points at the constexpr table, which lives as long as the program.
std::span<const Setting> AllSettings() {
  return kTable;
}

// A linear, exact, case-sensitive search over the table; an unknown name gives nullptr.
const Setting* FindSetting(std::string_view name) {
  for (const Setting& setting : kTable) {
    if (setting.name == name) return &setting;
  }
  return nullptr;
}

// Joins the alternatives as English: "kitty|sixel|truecolor" becomes "kitty, sixel or truecolor",
// and "0|1" becomes "0 or 1".
std::string ExpectedValues(const Setting& setting) {
  const auto alternatives = Alternatives(setting.values);
  std::string text;
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    if (i > 0) text += i + 1 == alternatives.size() ? " or " : ", ";
    // A <word> is written in capitals: COLSxROWS.
    bool in_word = false;
    // The brackets themselves are dropped and the letters between them are raised, so
    // "<cols>x<rows>" becomes "COLSxROWS".
    for (const char c : alternatives[i]) {
      if (c == '<' || c == '>') {
        in_word = c == '<';
      } else {
        text += in_word ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
      }
    }
  }
  return text;
}

// An empty variable counts as unset, so ZORVEX_SCALE= falls back to the default, just like leaving
// it out.
std::optional<std::string> FromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Reads the real environment; tests can pass another lookup to the overload below.
SettingsResult ReadSettings() {
  return ReadSettings(FromEnvironment);
}

// Every setting in the table is read in table order, even after a refusal, so the values that are
// accepted still take effect. Only the first refusal is reported.
SettingsResult ReadSettings(std::optional<std::string> (*lookup)(const char* name)) {
  SettingsResult result;
  for (const Setting& setting : kTable) {
    // Copied into a std::string so that lookup gets a null-terminated C string for the name.
    const std::optional<std::string> value = lookup(std::string(setting.name).c_str());
    if (!value) continue;
    std::string why;
    // The message names the variable and its text. For example, ZORVEX_VSYNC=2 gives
    // `ZORVEX_VSYNC="2": expected 0 or 1`.
    if (!setting.read(setting, *value, result.settings, why) && result.error.empty()) {
      result.error = std::string(setting.name) + "=\"" + *value +
                     "\": " + (why.empty() ? "expected " + ExpectedValues(setting) : why);
    }
  }
  return result;
}

}  // namespace host
