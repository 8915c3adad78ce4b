// The settings table and its reader: each setting read into its type, bad values refused with
// a message that names the setting and its values, and the table's values what the reader
// takes.
#include "host/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A fake environment for ReadSettings.
std::vector<std::pair<std::string, std::string>> fake_environment;
// Gives the value of the first pair in fake_environment with this name, or nullopt when there is
// none. ReadSettings calls it for each name it reads, so an empty fake environment reads every
// setting as unset.
std::optional<std::string> FakeLookup(const char* name) {
  for (const auto& [key, value] : fake_environment) {
    if (key == name) return value;
  }
  return std::nullopt;
}

// Replaces the whole fake environment before reading, so no setting from an earlier call carries
// over. FakeLookup takes only the name, so the values it searches have to live outside it in the
// global.
host::SettingsResult Read(std::vector<std::pair<std::string, std::string>> environment) {
  fake_environment = std::move(environment);
  return host::ReadSettings(FakeLookup);
}

TEST(HostSettings, ReadsEachSettingAndRefusesBadValues) {
  // With nothing set, each field keeps its default, and host_chosen stays false to show the host
  // was not asked for.
  auto defaults = Read({});
  EXPECT_TRUE(defaults.error.empty());
  EXPECT_EQ(defaults.settings.host, host::HostSettings::Kind::kWindow);
  EXPECT_FALSE(defaults.settings.host_chosen);
  EXPECT_EQ(defaults.settings.machine.cpu_class, -1);
  EXPECT_TRUE(defaults.settings.machine.vga);
  EXPECT_EQ(defaults.settings.present, std::nullopt);
  EXPECT_EQ(defaults.settings.look, host::Look::kSharp);
  EXPECT_EQ(defaults.settings.term_mode, std::nullopt);
  EXPECT_EQ(defaults.settings.term_size, std::nullopt);

  // Every setting is given at once. ZORVEX_VIDEO_MODE "83" is read as hex 0x83, and the key script
  // "5:E0 48" gives two entries, the second at frame 5 with byte 0x48.
  auto set = Read({{"ZORVEX_HOST", "headless"},
                   {"ZORVEX_CPU", "6"},
                   {"ZORVEX_VGA", "0"},
                   {"ZORVEX_MEMORY", "196607"},
                   {"ZORVEX_KEYBOARD", "old"},
                   {"ZORVEX_VIDEO_MODE", "83"},
                   {"ZORVEX_KEYS", "5:E0 48"},
                   {"ZORVEX_PACE", "70.086"},
                   {"ZORVEX_ASPECT", "square"},
                   {"ZORVEX_PRESENT", "renderer"},
                   {"ZORVEX_VSYNC", "1"},
                   {"ZORVEX_LOOK", "crt"}});
  // ASSERT stops here on an error, so the field checks below never run against a failed read; the
  // error message is printed.
  ASSERT_TRUE(set.error.empty()) << set.error;
  EXPECT_EQ(set.settings.host, host::HostSettings::Kind::kHeadless);
  EXPECT_TRUE(set.settings.host_chosen);
  EXPECT_EQ(set.settings.machine.cpu_class, 6);
  EXPECT_FALSE(set.settings.machine.vga);
  EXPECT_EQ(set.settings.machine.conventional_memory, 196607u);
  EXPECT_EQ(set.settings.machine.keyboard, platform::KeyboardKind::kOldBios);
  EXPECT_EQ(set.settings.machine.video_mode, 0x83);
  ASSERT_EQ(set.settings.keys.size(), 2u);
  EXPECT_EQ(set.settings.keys[1].frame, 5u);
  EXPECT_EQ(set.settings.keys[1].byte, 0x48);
  EXPECT_DOUBLE_EQ(set.settings.pace_hz, 70.086);
  EXPECT_TRUE(set.settings.square_pixels);
  EXPECT_EQ(set.settings.present, host::PresentPath::kRenderer);
  EXPECT_TRUE(set.settings.vsync);
  EXPECT_EQ(set.settings.look, host::Look::kCrt);

  // A second read replaces the first result whole, so the terminal settings are checked on their
  // own.
  set = Read({{"ZORVEX_HOST", "terminal"},
              {"ZORVEX_TERM", "cp437"},
              {"ZORVEX_TERM_SIZE", "100x30"},
              {"ZORVEX_BAUD", "28800"}});
  ASSERT_TRUE(set.error.empty()) << set.error;
  EXPECT_EQ(set.settings.host, host::HostSettings::Kind::kTerminal);
  EXPECT_EQ(set.settings.term_mode, host::TermMode::kCp437);
  EXPECT_EQ(set.settings.term_size, (host::TermCells{100, 30}));
  EXPECT_EQ(set.settings.baud, 28800);

  // Among them a pace below a frame a second or above 1,000 (0, unpaced, is allowed).
  const std::pair<const char*, const char*> bad[] = {
      {"ZORVEX_HOST", "tv"},        {"ZORVEX_CPU", "10"},          {"ZORVEX_CPU", "-1"},
      {"ZORVEX_VGA", "maybe"},      {"ZORVEX_MEMORY", "lots"},     {"ZORVEX_KEYBOARD", "azerty"},
      {"ZORVEX_VIDEO_MODE", "1FF"}, {"ZORVEX_PACE", "fast"},       {"ZORVEX_SCALE", "0"},
      {"ZORVEX_ASPECT", "16:9"},    {"ZORVEX_PRESENT", "gpu"},     {"ZORVEX_STATS", "2"},
      {"ZORVEX_PACE", "1e-12"},     {"ZORVEX_PACE", "0.999"},      {"ZORVEX_PACE", "1000.001"},
      {"ZORVEX_PACE", "-1"},        {"ZORVEX_PACE", "nan"},        {"ZORVEX_PACE", "inf"},
      {"ZORVEX_TERM", "vt52"},      {"ZORVEX_BAUD", "fast"},       {"ZORVEX_BAUD", "110"},
      {"ZORVEX_KEYS", ":01"},       {"ZORVEX_MEMORY", "16777217"}, {"ZORVEX_LOOK", "soft"},
  };
  // Each bad value is read alone. rfind with position 0 matches only at the start, so the error
  // must begin with NAME="value": and the rest of the message is left to ErrorMessages.
  for (const auto& [name, value] : bad) {
    auto result = Read({{name, value}});
    EXPECT_EQ(result.error.rfind(std::string(name) + "=\"" + value + "\": ", 0), 0u)
        << name << "=" << value << ": " << result.error;
  }

  // These are the accepted edges of the pace, each read back exactly. With 0.999 and 1000.001
  // refused above, they pin both ends of the range.
  const std::pair<const char*, double> paces[] = {{"0", 0}, {"1", 1}, {"1000", 1000}};
  for (const auto& [text, hz] : paces) {
    auto result = Read({{"ZORVEX_PACE", text}});
    EXPECT_EQ(result.error, "") << "ZORVEX_PACE=" << text;
    EXPECT_EQ(result.settings.pace_hz, hz) << "ZORVEX_PACE=" << text;
  }
}

// The message lists the values from the table; a key script says what is wrong with it.
TEST(HostSettings, ErrorMessages) {
  const struct {
    const char* name;
    const char* value;
    const char* error;
  } cases[] = {
      {"ZORVEX_HOST", "tv", "ZORVEX_HOST=\"tv\": expected window, terminal or headless"},
      {"ZORVEX_ASPECT", "16:9", "ZORVEX_ASPECT=\"16:9\": expected 4:3 or square"},
      {"ZORVEX_CPU", "10", "ZORVEX_CPU=\"10\": expected 0..9"},
      {"ZORVEX_PACE", "fast", "ZORVEX_PACE=\"fast\": expected 1..1000 or 0"},
      {"ZORVEX_TERM_SIZE", "wide", "ZORVEX_TERM_SIZE=\"wide\": expected COLSxROWS"},
      {"ZORVEX_KEYS", "5:zz",
       "ZORVEX_KEYS=\"5:zz\": key script item \"5:zz\" has a byte that is not hex 00..FF"},
  };
  // Each message must match in full, including the values the setting takes.
  for (const auto& c : cases) EXPECT_EQ(Read({{c.name, c.value}}).error, c.error);
  // Two bad values: the first in the table is named.
  EXPECT_EQ(Read({{"ZORVEX_BAUD", "1"}, {"ZORVEX_HOST", "tv"}}).error.rfind("ZORVEX_HOST=", 0), 0u);
}

// Width and height are each 1..1000, digits only, joined by x or X. A leading space or sign, a
// missing or zero side, a third part or another separator yields no size.
TEST(HostSettings, TerminalSize) {
  const struct {
    const char* text;
    std::optional<host::TermCells> size;
  } cases[] = {
      {"80x25", host::TermCells{80, 25}},
      {"132X50", host::TermCells{132, 50}},
      {"1x1", host::TermCells{1, 1}},
      {"1000x1000", host::TermCells{1000, 1000}},
      {"0x25", std::nullopt},
      {"80x0", std::nullopt},
      {"1001x25", std::nullopt},
      {"80x1001", std::nullopt},
      {"80", std::nullopt},
      {"x25", std::nullopt},
      {"80x", std::nullopt},
      {"80x25x3", std::nullopt},
      {" 80x25", std::nullopt},
      {"+80x25", std::nullopt},
      {"-1x25", std::nullopt},
      {"80*25", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto result = Read({{"ZORVEX_TERM_SIZE", c.text}});
    EXPECT_EQ(result.settings.term_size, c.size) << '"' << c.text << '"';
    // An error is reported exactly when no size is read.
    EXPECT_EQ(result.error.empty(), c.size.has_value()) << '"' << c.text << '"';
  }
}

// What the table says a setting takes is what the reader takes: each named value, and both
// ends of each range (in the range's own base: 00..FF is hex).
TEST(HostSettings, TableValuesAreRead) {
  for (const host::Setting& setting : host::AllSettings()) {
    SCOPED_TRACE(std::string(setting.name));
    // Each table entry needs a fallback and help text, and FindSetting must return this very
    // entry, compared by address.
    EXPECT_FALSE(setting.fallback.empty());
    EXPECT_FALSE(setting.help.empty());
    EXPECT_EQ(host::FindSetting(setting.name), &setting);
    // Lists containing '<' are skipped; only the others are split into values to try.
    if (setting.values.find('<') != std::string_view::npos) continue;
    std::vector<std::string> takes;
    // Splits the list at each '|'. An alternative such as square is tried as it stands, and a
    // range such as 0..9 as its two ends, 0 and 9.
    for (std::size_t start = 0;;) {
      const std::size_t bar = setting.values.find('|', start);
      // On the last alternative bar is npos, so bar - start is huge and substr clamps it to the
      // rest of the list.
      const std::string_view alternative = setting.values.substr(start, bar - start);
      const std::size_t dots = alternative.find("..");
      if (dots == std::string_view::npos) {
        takes.emplace_back(alternative);
      } else {
        takes.emplace_back(alternative.substr(0, dots));
        takes.emplace_back(alternative.substr(dots + 2));
      }
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
    for (const std::string& value : takes) {
      // Each value is read alone and must give no error.
      EXPECT_EQ(Read({{std::string(setting.name), value}}).error, "") << value;
    }
    // And something that is none of them is refused.
    EXPECT_NE(Read({{std::string(setting.name), "none-of-these"}}).error, "");
  }
}

// ZORVEX_TERM's names are the table's, each read back as its mode.
TEST(HostSettings, TerminalModeNames) {
  // TermModeName and the reader must agree: each of the seven modes listed, named and read back
  // through ZORVEX_TERM, gives the same mode.
  for (const host::TermMode mode :
       {host::TermMode::kKitty, host::TermMode::kSixel, host::TermMode::kTruecolor,
        host::TermMode::k256, host::TermMode::k16, host::TermMode::k8, host::TermMode::kCp437}) {
    const std::string name(host::TermModeName(mode));
    EXPECT_EQ(Read({{"ZORVEX_TERM", name}}).settings.term_mode, mode) << name;
  }
}

}  // namespace
