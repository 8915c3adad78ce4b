// Writing a SAUCE record: fixed fields, text padded with spaces, numbers little-endian.
#include "tools/record/sauce.h"

#include <cstdlib>
#include <ctime>

namespace record {
namespace {

// Writes exactly size bytes: the text cut to size, then pad. For example, "Demo" in 8 gives "Demo"
// followed by four pads.
void AppendText(std::string& out, const std::string& text, std::size_t size, char pad) {
  const std::string cut = text.substr(0, size);
  out += cut;
  out.append(size - cut.size(), pad);
}

// Writes the low byte first: 0x1234 in 2 bytes gives 0x34 then 0x12. Bits above the bytes asked
// for are dropped.
void AppendLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>(value >> (8 * i) & 0xFF);
}

}  // namespace

std::string SauceRecord(const SauceFields& fields) {
  constexpr std::uint8_t kCharacterData = 1;
  constexpr std::uint8_t kAnsiFile = 1;
  constexpr std::uint8_t kIceColours = 0x01;
  constexpr std::uint8_t kEightPixelLetters = 0x01 << 1;
  constexpr std::uint8_t kLegacyAspect = 0x01 << 3;
  // The parts add up to 7 + 35 + 20 + 20 + 8 + 4 + 1 + 1 + 4 × 2 + 1 + 1 + 22 = 128 bytes.
  std::string out = "SAUCE00";
  AppendText(out, fields.title, 35, ' ');
  AppendText(out, fields.author, 20, ' ');
  AppendText(out, fields.group, 20, ' ');
  AppendText(out, fields.date, 8, ' ');
  AppendLittleEndian(out, fields.file_size, 4);
  out += static_cast<char>(kCharacterData);
  out += static_cast<char>(kAnsiFile);
  AppendLittleEndian(out, fields.width, 2);  // TInfo1
  AppendLittleEndian(out, fields.lines, 2);  // TInfo2
  AppendLittleEndian(out, 0, 2);             // TInfo3
  AppendLittleEndian(out, 0, 2);             // TInfo4
  out += '\0';                               // no comment lines
  out += static_cast<char>((fields.ice_colours ? kIceColours : 0) | kEightPixelLetters |
                           kLegacyAspect);
  AppendText(out, fields.font, 22, '\0');
  return out;
}

std::string SauceDate() {
  std::time_t now = std::time(nullptr);
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
    char* end = nullptr;
    const long long seconds = std::strtoll(epoch, &end, 10);
    // The variable counts only when all of it is a non-negative decimal number; anything else
    // keeps the current time.
    if (end != epoch && *end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
  }
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[16];
  // %Y%m%d gives eight digits for years 1000 to 9999, well inside the buffer.
  std::strftime(text, sizeof text, "%Y%m%d", &utc);
  return text;
}

}  // namespace record
