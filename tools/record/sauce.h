// SAUCE, the record at the end of an ANSI art file that says what it is: title, author, group,
// date, size, its screen (width and lines), the font and how to show it.
#pragma once

#include <cstdint>
#include <string>

namespace record {

struct SauceFields {
  std::string title;            // up to 35 characters
  std::string author;           // up to 20
  std::string group;            // up to 20
  std::string date;             // CCYYMMDD
  std::uint32_t file_size = 0;  // the bytes before the end-of-file mark
  std::uint16_t width = 80;     // characters a line
  std::uint16_t lines = 25;
  bool ice_colours = false;  // blink as bright backgrounds
  std::string font = "IBM VGA";
};

// The 128-byte record for an ANSi character file (data type 1, file type 1), 8-pixel letter
// spacing and the legacy aspect (the text screen stretched to 4:3, as a VGA monitor showed it).
// The end-of-file mark (0x1A) that stands before it is the caller's.
std::string SauceRecord(const SauceFields& fields);

// Today's date as SAUCE writes it, or that of SOURCE_DATE_EPOCH when it is set, so that a
// build can make the same file again.
std::string SauceDate();

}  // namespace record
