// The terminal key decoder: bytes fed at given times against the key events it gives and
// when it gives them, the host polling at each input and at each deadline it names.
#include "host/term/input.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "host/scancodes.h"

namespace host::term {
namespace {

using std::chrono::milliseconds;

std::string UsageName(int usage) {
  static const std::map<int, std::string> kNames = {
      {0x04, "A"},   {0x05, "B"},    {0x12, "O"},   {0x1B, "X"}, {0x28, "Enter"},
      {0x29, "Esc"}, {0x2A, "Bksp"}, {0x2B, "Tab"}, {0x2F, "["}, {0x3A, "F1"},
      {0x3E, "F5"},  {0x45, "F12"},  {0x52, "Up"}};
  const auto it = kNames.find(usage);
  if (it != kNames.end()) return it->second;
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X", usage);
  return hex;
}

std::string Describe(Nanoseconds at, const KeyEvent& e) {
  std::string s = std::to_string(std::chrono::duration_cast<milliseconds>(at).count()) + " ";
  switch (e.kind) {
    case KeyEvent::Kind::kDown:
      return s + (e.repeat ? "repeat " : "down ") + UsageName(e.usage);
    case KeyEvent::Kind::kUp:
      return s + "up " + UsageName(e.usage);
    case KeyEvent::Kind::kFocusLost:
      return s + "focus lost";
    case KeyEvent::Kind::kQuit:
      return s + "quit";
    case KeyEvent::Kind::kByte:
      return s + "byte " + UsageName(e.byte);
  }
  return s;
}

struct Input {
  int at_ms;
  std::string bytes;
};

// Plays the inputs as a host would: it sleeps until the next input or the decoder's next
// deadline, whichever comes first, feeds what it read and polls; at the end it waits out every
// deadline. Gives the events as "TIME kind key" joined by ", ".
std::string Play(InputDecoder& decoder, const std::vector<Input>& inputs) {
  std::string log;
  auto poll = [&](Nanoseconds now) {
    std::vector<KeyEvent> events;
    decoder.Poll(now, events);
    for (const KeyEvent& e : events) log += (log.empty() ? "" : ", ") + Describe(now, e);
  };
  auto wait_until = [&](std::optional<Nanoseconds> until) {
    for (int guard = 0; guard < 100; ++guard) {
      const auto deadline = decoder.NextDeadline();
      if (!deadline || (until && *deadline >= *until)) return;
      poll(*deadline);
    }
    ADD_FAILURE() << "the deadlines never end";
  };
  for (const Input& in : inputs) {
    const Nanoseconds at = milliseconds(in.at_ms);
    wait_until(at);
    decoder.Feed({reinterpret_cast<const std::uint8_t*>(in.bytes.data()), in.bytes.size()}, at);
    poll(at);
  }
  wait_until(std::nullopt);
  return log;
}

struct TimedCase {
  const char* name;
  bool kitty;
  std::vector<Input> inputs;
  const char* expected;
};

void PrintTo(const TimedCase& c, std::ostream* os) {
  *os << c.name;
}

class TimedKeys : public testing::TestWithParam<TimedCase> {};

TEST_P(TimedKeys, GiveTheseEventsAtTheseTimes) {
  const TimedCase& c = GetParam();
  InputDecoder decoder;  // the default timing: 700 ms first repeat, 150 ms next, 10 ms ESC
  decoder.SetKittyProtocol(c.kitty);
  EXPECT_EQ(Play(decoder, c.inputs), c.expected);
  EXPECT_TRUE(decoder.TakeAnswers().empty());
}

const TimedCase kTimedCases[] = {
    // A terminal without release reports: up when the repeats stop.
    {"EscapeShortPress", false, {{0, "\x1b"}}, "10 down Esc, 700 up Esc"},
    {"EscapeHeldByRepeats",
     false,
     {{0, "\x1b"}, {660, "\x1b"}, {700, "\x1b"}, {740, "\x1b"}, {780, "\x1b"}},
     "10 down Esc, 670 repeat Esc, 710 repeat Esc, 750 repeat Esc, 790 repeat Esc, 930 up Esc"},
    // The first repeat's ESC still waits for a sequence when the first wait ends: the key
    // must not flicker up and down.
    {"EscapeRepeatAcrossTheFirstDeadline",
     false,
     {{0, "\x1b"}, {695, "\x1b"}},
     "10 down Esc, 705 repeat Esc, 845 up Esc"},
    {"EscapeRepeatsReadTogether",
     false,
     {{0, "\x1b\x1b"}},
     "0 down Esc, 10 repeat Esc, 150 up Esc"},
    {"RepeatsStopThenAgain",
     false,
     {{0, "a"}, {500, "a"}, {700, "a"}},
     "0 down A, 500 repeat A, 650 up A, 700 down A, 1400 up A"},
    {"TwoKeys", false, {{0, "a"}, {100, "b"}}, "0 down A, 100 down B, 700 up A, 800 up B"},
    // A lone ESC against the start of a sequence.
    {"ArrowInOneRead", false, {{0, "\x1b[A"}}, "0 down Up, 700 up Up"},
    {"ArrowSplitWithinTheWait", false, {{0, "\x1b"}, {5, "[A"}}, "5 down Up, 705 up Up"},
    {"ArrowSplitThreeWays", false, {{0, "\x1b"}, {4, "["}, {8, "A"}}, "8 down Up, 708 up Up"},
    {"ArrowRestTooLate",
     false,
     {{0, "\x1b"}, {30, "[A"}},
     "10 down Esc, 30 down [, 30 down A, 700 up Esc, 730 up [, 730 up A"},
    {"AltKey", false, {{0, "\x1bx"}}, "0 down X, 700 up X"},
    {"AltBracketAlone", false, {{0, "\x1b["}}, "10 down [, 700 up ["},
    {"CutShortSequenceIsDropped", false, {{0, "\x1b[1;5"}}, ""},
    {"CtrlC", false, {{0, "\x03"}}, "0 quit"},
    {"NothingForUtf8OrNul", false, {{0, "\xc3\xa9"}, {1, std::string(1, '\0')}}, ""},
    {"PasteBracketsAndMouseAreNoKeys", false, {{0, "\x1b[200~\x1b[201~\x1b[<0;3;4M"}}, ""},
    {"OverlongSequenceDropped",
     false,
     {{0, "\x1b[" + std::string(100, '1') + "~a"}},
     "0 down A, 700 up A"},
    {"ControlByteEndsASequence", false, {{0, "\x1b[1\r"}}, "0 down Enter, 700 up Enter"},
    // The kitty protocol: press, repeat and release reported.
    {"KittyEscapeHeld",
     true,
     {{0, "\x1b[27u"}, {500, "\x1b[27;1:2u"}, {530, "\x1b[27;1:2u"}, {2000, "\x1b[27;1:3u"}},
     "0 down Esc, 500 repeat Esc, 530 repeat Esc, 2000 up Esc"},
    {"KittyEscapeShortPress",
     true,
     {{0, "\x1b[27u"}, {80, "\x1b[27;1:3u"}},
     "0 down Esc, 80 up Esc"},
    {"KittyTextKeyReleasedByReport", true, {{0, "a"}, {90, "\x1b[97;1:3u"}}, "0 down A, 90 up A"},
    // Enter, Tab and Backspace keep their legacy bytes and get no release report.
    {"KittyEnterInferred", true, {{0, "\r"}}, "0 down Enter, 700 up Enter"},
    {"KittyArrowRelease", true, {{0, "\x1b[A"}, {50, "\x1b[1;1:3A"}}, "0 down Up, 50 up Up"},
    {"KittyF5", true, {{0, "\x1b[15~"}, {40, "\x1b[15;1:3~"}}, "0 down F5, 40 up F5"},
    {"KittyCtrlC", true, {{0, "\x1b[99;5u"}, {30, "\x1b[99;5:3u"}}, "0 quit"},
    {"KittyShiftedEscapeStillEscape",
     true,
     {{0, "\x1b[27;2u"}, {30, "\x1b[27;2:3u"}},
     "0 down Esc, 30 up Esc"},
    {"KittyReleaseOfAKeyNotHeld", true, {{0, "\x1b[27;1:3u"}}, ""},
    // The protocol's form from a terminal that did not take event types: no release comes.
    {"KittyFormWithoutEventTypes", false, {{0, "\x1b[27u"}}, "0 down Esc, 700 up Esc"},
};

INSTANTIATE_TEST_SUITE_P(Decoder, TimedKeys, testing::ValuesIn(kTimedCases),
                         [](const testing::TestParamInfo<TimedCase>& info) {
                           return std::string(info.param.name);
                         });

// One key's bytes and the key they are.
struct SequenceCase {
  std::string bytes;
  int usage;
};

TEST(DecoderKeys, EachSequenceIsItsKey) {
  const SequenceCase cases[] = {
      // Plain bytes.
      {"a", 0x04},
      {"Z", 0x1D},
      {"1", 0x1E},
      {"0", 0x27},
      {"!", 0x1E},
      {")", 0x27},
      {" ", 0x2C},
      {"\r", 0x28},
      {"\n", 0x28},
      {"\t", 0x2B},
      {"\x7f", 0x2A},
      {"\x08", 0x2A},
      {"-", 0x2D},
      {"+", 0x2E},
      {"{", 0x2F},
      {"|", 0x31},
      {";", 0x33},
      {"\"", 0x34},
      {"~", 0x35},
      {"<", 0x36},
      {".", 0x37},
      {"?", 0x38},
      {"\x01", 0x04},
      {"\x1a", 0x1D},
      // Cursor keys, in both cursor modes and with modifiers.
      {"\x1b[A", 0x52},
      {"\x1b[B", 0x51},
      {"\x1b[C", 0x4F},
      {"\x1b[D", 0x50},
      {"\x1bOA", 0x52},
      {"\x1bOD", 0x50},
      {"\x1b[1;5C", 0x4F},
      {"\x1b[1;2D", 0x50},
      // Editing keys.
      {"\x1b[H", 0x4A},
      {"\x1b[F", 0x4D},
      {"\x1bOH", 0x4A},
      {"\x1bOF", 0x4D},
      {"\x1b[1~", 0x4A},
      {"\x1b[7~", 0x4A},
      {"\x1b[4~", 0x4D},
      {"\x1b[8~", 0x4D},
      {"\x1b[2~", 0x49},
      {"\x1b[3~", 0x4C},
      {"\x1b[5~", 0x4B},
      {"\x1b[6~", 0x4E},
      {"\x1b[3;5~", 0x4C},
      {"\x1b[Z", 0x2B},
      // Function keys: SS3, xterm's modified forms, VT220 numbers, the Linux console.
      {"\x1bOP", 0x3A},
      {"\x1bOQ", 0x3B},
      {"\x1bOR", 0x3C},
      {"\x1bOS", 0x3D},
      {"\x1b[1;2P", 0x3A},
      {"\x1b[1;5S", 0x3D},
      {"\x1b[11~", 0x3A},
      {"\x1b[12~", 0x3B},
      {"\x1b[13~", 0x3C},
      {"\x1b[14~", 0x3D},
      {"\x1b[15~", 0x3E},
      {"\x1b[17~", 0x3F},
      {"\x1b[18~", 0x40},
      {"\x1b[19~", 0x41},
      {"\x1b[20~", 0x42},
      {"\x1b[21~", 0x43},
      {"\x1b[23~", 0x44},
      {"\x1b[24~", 0x45},
      {"\x1b[[A", 0x3A},
      {"\x1b[[E", 0x3E},
      // The kitty protocol's codes.
      {"\x1b[27u", 0x29},
      {"\x1b[13u", 0x28},
      {"\x1b[9;2u", 0x2B},
      {"\x1b[127u", 0x2A},
      {"\x1b[97;5u", 0x04},
      {"\x1b[32u", 0x2C},
      {"\x1b[57399u", 0x62},
      {"\x1b[57400u", 0x59},
      {"\x1b[57408u", 0x61},
      {"\x1b[57414u", 0x58},
      {"\x1b[57417u", 0x5C},
      {"\x1b[57362u", 0x48},
      {"\x1b[97:65;2u", 0x04},
  };
  for (const SequenceCase& c : cases) {
    InputDecoder decoder;
    decoder.Feed({reinterpret_cast<const std::uint8_t*>(c.bytes.data()), c.bytes.size()},
                 Nanoseconds(0));
    std::vector<KeyEvent> events;
    decoder.Poll(milliseconds(20), events);
    std::string escaped;
    for (unsigned char b : c.bytes) {
      char hex[8];
      std::snprintf(hex, sizeof hex, b < 0x20 || b > 0x7E ? "\\x%02x" : "%c", b);
      escaped += hex;
    }
    ASSERT_EQ(events.size(), 1u) << escaped;
    EXPECT_EQ(events[0].kind, KeyEvent::Kind::kDown) << escaped;
    EXPECT_EQ(events[0].usage, c.usage) << escaped << " gave usage " << events[0].usage;
  }
}

// The answers the terminal gives to our questions are taken apart and never typed.
TEST(DecoderAnswers, AreKeptApartFromKeys) {
  InputDecoder decoder;
  const std::string bytes = "x\x1b[24;80R\x1b[?1u\x1b[?62;4;22cy";
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, Nanoseconds(0));
  std::vector<KeyEvent> events;
  decoder.Poll(milliseconds(1), events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].usage, 0x1B);
  EXPECT_EQ(events[1].usage, 0x1C);
  const std::vector<TerminalAnswer> expected = {
      {TerminalAnswer::Kind::kCursorPosition, {24, 80}},
      {TerminalAnswer::Kind::kKittyFlags, {1}},
      {TerminalAnswer::Kind::kDeviceAttributes, {62, 4, 22}},
  };
  EXPECT_EQ(decoder.TakeAnswers(), expected);
  EXPECT_TRUE(decoder.TakeAnswers().empty());
}

TEST(DecoderAnswers, SplitAcrossReads) {
  InputDecoder decoder;
  const std::string parts[] = {"\x1b", "[5", "0;13", "2R"};
  for (int i = 0; i < 4; ++i) {
    decoder.Feed({reinterpret_cast<const std::uint8_t*>(parts[i].data()), parts[i].size()},
                 milliseconds(i * 3));
  }
  std::vector<KeyEvent> events;
  decoder.Poll(milliseconds(100), events);
  EXPECT_TRUE(events.empty());
  const std::vector<TerminalAnswer> expected = {{TerminalAnswer::Kind::kCursorPosition, {50, 132}}};
  EXPECT_EQ(decoder.TakeAnswers(), expected);
}

// What a terminal (or a caller) sends without end is kept within bounds: answers nobody asked
// for leave only the newest of each kind, and a flood that is never polled leaves a bounded
// queue of events whose Ctrl+C is still the quit.
TEST(DecoderBounds, AnswersNobodyAskedForDoNotPileUp) {
  InputDecoder decoder;
  std::string bytes;
  for (int i = 1; i <= 20000; ++i) {
    bytes += "\x1b[" + std::to_string(i % 900 + 1) + ";" + std::to_string(i % 700 + 1) + "R";
    bytes += "\x1b[?62;" + std::to_string(i % 50) + "c";
  }
  bytes += "\x1b[?5u";
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}, Nanoseconds(0));
  const std::vector<TerminalAnswer> expected = {
      {TerminalAnswer::Kind::kCursorPosition, {20000 % 900 + 1, 20000 % 700 + 1}},
      {TerminalAnswer::Kind::kDeviceAttributes, {62, 20000 % 50}},
      {TerminalAnswer::Kind::kKittyFlags, {5}},
  };
  EXPECT_EQ(decoder.TakeAnswers(), expected);
}

TEST(DecoderBounds, AnUnpolledFloodKeepsABoundedQueueAndItsQuit) {
  InputDecoder decoder;
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<std::uint8_t>('a' + i % 26));
  for (int i = 0; i < 1000; ++i) {
    const std::string kitty = "\x1b[97u\x1b[97;1:3u";  // a press and its release
    bytes.insert(bytes.end(), kitty.begin(), kitty.end());
  }
  bytes.push_back(0x03);  // Ctrl+C
  decoder.SetKittyProtocol(true);
  decoder.Feed(bytes, Nanoseconds(0));
  std::vector<KeyEvent> events;
  decoder.Poll(Nanoseconds(0), events);
  EXPECT_LT(events.size(), 10000u);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().kind, KeyEvent::Kind::kQuit);
  // Nothing is held up for good: after the flood keys come through again.
  const std::string b = "b";
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(b.data()), 1}, milliseconds(1));
  events.clear();
  decoder.Poll(milliseconds(1), events);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back().usage, 0x05);
}

// A host that was busy feeds a sequence's rest late but before polling: it is still the
// sequence, since the decoder cannot know the rest was not there all along.
TEST(DecoderTiming, ASequenceFedBeforeThePollIsWhole) {
  InputDecoder decoder;
  const std::string esc = "\x1b";
  const std::string rest = "[A";
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(esc.data()), 1}, Nanoseconds(0));
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(rest.data()), 2}, milliseconds(30));
  std::vector<KeyEvent> events;
  decoder.Poll(milliseconds(30), events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].usage, 0x52);
}

TEST(DecoderTiming, NextDeadlineNamesTheEscapeWaitThenTheRelease) {
  InputDecoder decoder(KeyTiming{milliseconds(600), milliseconds(100), milliseconds(10)});
  EXPECT_EQ(decoder.NextDeadline(), std::nullopt);
  const std::uint8_t esc = 0x1B;
  decoder.Feed({&esc, 1}, milliseconds(5));
  EXPECT_EQ(decoder.NextDeadline(), milliseconds(15));
  std::vector<KeyEvent> events;
  decoder.Poll(milliseconds(15), events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(decoder.NextDeadline(), milliseconds(605));
  decoder.Poll(milliseconds(604), events);
  EXPECT_EQ(events.size(), 1u);
  decoder.Poll(milliseconds(605), events);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].kind, KeyEvent::Kind::kUp);
  EXPECT_EQ(decoder.NextDeadline(), std::nullopt);
}

// A key held under the protocol gets a release after all when the protocol is given up.
TEST(DecoderTiming, LeavingTheProtocolReleasesHeldKeysInTime) {
  InputDecoder decoder;
  decoder.SetKittyProtocol(true);
  const std::string press = "\x1b[27u";
  decoder.Feed({reinterpret_cast<const std::uint8_t*>(press.data()), press.size()}, Nanoseconds(0));
  std::vector<KeyEvent> events;
  decoder.Poll(Nanoseconds(0), events);
  EXPECT_EQ(decoder.NextDeadline(), std::nullopt);
  decoder.SetKittyProtocol(false);
  EXPECT_EQ(decoder.NextDeadline(), milliseconds(150));
}

}  // namespace
}  // namespace host::term
