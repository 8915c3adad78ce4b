// The manual page's settings entries come from the settings table: every setting the program
// reads is in the table, every row of the table is in the page the build writes, and the rows
// are written as groff should have them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "host/settings.h"
#include "tools/manual/settings_section.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A setting read anywhere but through the table would be missing from the manual: every
// ZORVEX_ name the program's sources quote (to read, set or name it) must be a row of the table.
// (Build switches, such as ZORVEX_WINDOW_HOST, are not quoted.)
TEST(Manual, EverySettingTheProgramNamesIsInTheTable) {
  const std::filesystem::path root = ZORVEX_SOURCE_DIR;
  const std::regex name("\"(ZORVEX_[A-Z0-9_]+)");
  std::set<std::string> unknown;
  std::size_t files = 0;
  for (const char* folder : {"host", "intro", "platform", "gfx", "keyboard", "pcx"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root / folder)) {
      const std::string extension = entry.path().extension().string();
      if (extension != ".cpp" && extension != ".h" && extension != ".js") continue;
      ++files;
      const std::string text = ReadFile(entry.path());
      for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
        if (host::FindSetting((*it)[1].str()) == nullptr) {
          unknown.insert(entry.path().lexically_relative(root).string() + ": " + (*it)[1].str());
        }
      }
    }
  }
  EXPECT_GT(files, 0u) << "no sources under " << root;
  for (const std::string& hit : unknown) ADD_FAILURE() << "not in the settings table: " << hit;
}

TEST(Manual, BuiltPageHasEverySetting) {
  const std::string page = ReadFile(ZORVEX_MANUAL_PAGE);
  ASSERT_FALSE(page.empty()) << ZORVEX_MANUAL_PAGE;
  EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder left in the page";
  const std::size_t environment = page.find("\n.SH ENVIRONMENT\n");
  ASSERT_NE(environment, std::string::npos);
  const std::size_t next = page.find("\n.SH ", environment + 1);
  const std::string section = page.substr(environment, next - environment);
  for (const host::Setting& setting : host::AllSettings()) {
    EXPECT_NE(section.find(".TP\n\\fB" + std::string(setting.name) + "\\fR="), std::string::npos)
        << setting.name << " is not in the page's ENVIRONMENT section";
  }
}

// Literal values in bold, placeholders in italics, bars and brackets in roman; hyphens,
// backslashes and the multiplication sign as groff writes them; a sentence a line, none
// starting with a control character.
TEST(Manual, EntriesInGroff) {
  const struct {
    host::Setting setting;
    const char* groff;
  } cases[] = {
      {{"ZORVEX_A", "one|two", "one", "Picks.", nullptr},
       ".TP\n\\fBZORVEX_A\\fR=\\fBone\\fR | \\fBtwo\\fR\nPicks.\nDefault: one.\n"},
      {{"ZORVEX_B", "<cols>x<rows>", "80x25", "A size, 2 × 3. Or 4-5.", nullptr},
       ".TP\n\\fBZORVEX_B\\fR=\\fIcols\\fBx\\fIrows\\fR\nA size, 2 \\(mu 3.\nOr 4\\-5.\n"
       "Default: 80x25.\n"},
      {{"ZORVEX_C", "<f>:<h>[ <h>...],...", "none", "See. .dot and \\back.", nullptr},
       ".TP\n\\fBZORVEX_C\\fR=\\fIf\\fB:\\fIh\\fR[\\fB \\fIh\\fB...\\fR]\\fB,...\\fR\nSee.\n"
       "\\&.dot and \\eback.\nDefault: none.\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(manual::SettingsSection({&c.setting, 1}), c.groff) << c.setting.name;
  }
}

}  // namespace
