// Writes the settings table as groff: names and literal values in bold, placeholders in italics,
// the help and the default as prose.
#include "tools/manual/settings_section.h"

#include <string_view>

namespace manual {
namespace {

// Text as groff prints it: backslashes and hyphens escaped, the multiplication sign named, a
// line that would start with a control character guarded, one sentence a line.
std::string Prose(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (line_start && (c == '.' || c == '\'')) out += "\\&";
    line_start = false;
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else if (text.substr(i, 2) == "\u00d7") {
      out += "\\(mu";
      ++i;
    } else if (text.substr(i, 2) == ". ") {
      out += ".\n";
      line_start = true;
      ++i;
    } else {
      out += c;
    }
  }
  return out;
}

enum class Font { kRoman, kBold, kItalic };

// NAME=values: literal text in bold, <word> in italics, the bars and brackets in roman.
std::string Synopsis(const host::Setting& setting) {
  std::string out;
  Font font = Font::kRoman;
  auto use = [&](Font wanted) {
    if (wanted == font) return;
    out += wanted == Font::kBold ? "\\fB" : wanted == Font::kItalic ? "\\fI" : "\\fR";
    font = wanted;
  };
  use(Font::kBold);
  out += Prose(setting.name);
  use(Font::kRoman);
  out += '=';
  bool in_word = false;
  for (const char c : setting.values) {
    if (c == '<' || c == '>') {
      in_word = c == '<';
    } else if (c == '|') {
      use(Font::kRoman);
      out += " | ";
    } else if (c == '[' || c == ']') {
      use(Font::kRoman);
      out += c;
    } else {
      use(in_word ? Font::kItalic : Font::kBold);
      out += c == '-' ? std::string("\\-") : std::string(1, c);
    }
  }
  use(Font::kRoman);
  return out;
}

}  // namespace

std::string SettingsSection(std::span<const host::Setting> settings) {
  std::string out;
  for (const host::Setting& setting : settings) {
    out += ".TP\n";
    out += Synopsis(setting) + "\n";
    out += Prose(setting.help) + "\n";
    out += "Default: " + Prose(setting.fallback) + ".\n";
  }
  return out;
}

}  // namespace manual
