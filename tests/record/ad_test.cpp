// The pieces of the ANSI ad and the asciinema recording: the emulated line's clock, the filler
// that holds it, the SAUCE record read back field by field, JSON strings.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tools/record/ansi_output.h"
#include "tools/record/cast_output.h"
#include "tools/record/sauce.h"

namespace record {
namespace {

std::uint32_t LittleEndian(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) {
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

TEST(AdTest, LineCarriesATenthOfTheBaudEachSecondOfTheVgaClock) {
  struct Case {
    std::uint64_t frame;
    int baud;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {1, 57600, 0},
      // A frame is 359,200 dots of 25,175,000 a second; 5,760 bytes a second at 57,600,
      // rounded down.
      {71, 57600, 5752},        // 70 frames, 0.9988 s
      {70087, 57600, 5759975},  // 70,086 frames, 999.996 s
      {2, 300, 0},              // 30 bytes a second: under half a byte a frame
      {15388, 28800, 632285},   // a whole cycle of 15,387 frames, 219.54 s
      // A long recording at a fast rate does not overflow.
      {4000000001, 1000000, 5707249255213},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LineBytesAt(c.frame, c.baud), c.bytes) << "frame " << c.frame << " at " << c.baud;
  }
}

TEST(AdTest, FillerIsExactlyAsLongAsAskedAndOnlyHidesTheCursor) {
  EXPECT_EQ(LineFiller(5), "");
  for (std::uint64_t count : {6u, 7u, 11u, 12u, 13u, 100u, 5761u}) {
    const std::string filler = LineFiller(count);
    EXPECT_EQ(filler.size(), count);
    // Each piece is ESC [ ? then zeros, 25, l.
    std::size_t at = 0;
    while (at < filler.size()) {
      ASSERT_EQ(filler.compare(at, 3, "\x1b[?"), 0) << count << " at " << at;
      at += 3;
      while (filler[at] == '0') ++at;
      ASSERT_EQ(filler.compare(at, 3, "25l"), 0) << count << " at " << at;
      at += 3;
    }
  }
}

TEST(AdTest, SauceRecordReadsBackFieldByField) {
  SauceFields fields;
  fields.title = "CaLL ZORVEX BBs";
  fields.author = "NoVaRiX";
  fields.group = "a group name longer than twenty characters";
  fields.date = "20261213";
  fields.file_size = 1264788;
  const std::string sauce = SauceRecord(fields);
  ASSERT_EQ(sauce.size(), 128u);
  EXPECT_EQ(sauce.substr(0, 7), "SAUCE00");
  EXPECT_EQ(sauce.substr(7, 35), "CaLL ZORVEX BBs" + std::string(20, ' '));
  EXPECT_EQ(sauce.substr(42, 20), "NoVaRiX" + std::string(13, ' '));
  EXPECT_EQ(sauce.substr(62, 20), "a group name longer ");
  EXPECT_EQ(sauce.substr(82, 8), "20261213");
  EXPECT_EQ(LittleEndian(sauce, 90, 4), 1264788u);
  EXPECT_EQ(sauce[94], 1);  // character data
  EXPECT_EQ(sauce[95], 1);  // ANSi
  EXPECT_EQ(LittleEndian(sauce, 96, 2), 80u);
  EXPECT_EQ(LittleEndian(sauce, 98, 2), 25u);
  EXPECT_EQ(sauce[104], 0);            // no comments
  EXPECT_EQ(sauce[105] & 0x01, 0);     // iCE colours off
  EXPECT_EQ(sauce[105] & 0x06, 0x02);  // 8-pixel letters
  EXPECT_EQ(sauce[105] & 0x18, 0x08);  // the legacy 4:3 aspect
  EXPECT_EQ(sauce.substr(106, 22), std::string("IBM VGA") + std::string(15, '\0'));
}

TEST(AdTest, SauceDateFollowsSourceDateEpoch) {
  ::setenv("SOURCE_DATE_EPOCH", "1700000000", 1);  // 2023-11-14 22:13:20 UTC
  EXPECT_EQ(SauceDate(), "20231114");
  ::unsetenv("SOURCE_DATE_EPOCH");
  EXPECT_EQ(SauceDate().size(), 8u);
}

TEST(AdTest, JsonStrings) {
  const std::pair<std::string, std::string> cases[] = {
      {"", "\"\""},
      {"\x1b[0m", "\"\\u001b[0m\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\u2580\n", "\"\u2580\\u000a\""},
  };
  for (const auto& [text, json] : cases) EXPECT_EQ(JsonString(text), json);
}

}  // namespace
}  // namespace record
