// The door's own parts: the drop file read with bounds, the telnet layer between the line and
// the key decoder, and the line ends of a raw line.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "host/term/door32.h"
#include "host/term/modes.h"
#include "host/term/raw_line.h"
#include "host/term/telnet.h"

namespace host::term {
namespace {

// ---- door32.sys ---------------------------------------------------------------------------

std::string Drop(const std::vector<std::string>& lines, const char* end = "\r\n") {
  // Every line, the last included, gets the given line end.
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

const std::vector<std::string> kGood = {"2",     "7",  "38400", "Board 1.0", "12", "Real Name",
                                        "ALIAS", "20", "45",    "1",         "3"};

TEST(DropFileTest, AGoodFileInDosAndUnixLineEnds) {
  // The same fields must come out whether lines end in CR LF or in LF alone.
  for (const char* end : {"\r\n", "\n"}) {
    std::string error;
    const auto drop = ParseDropFile(Drop(kGood, end), error);
    ASSERT_TRUE(drop.has_value()) << error;
    EXPECT_EQ(drop->comm, DropFile::Comm::kTelnet);
    EXPECT_EQ(drop->handle, 7);
    EXPECT_EQ(drop->baud, 38400);
    EXPECT_EQ(drop->board, "Board 1.0");
    EXPECT_EQ(drop->alias, "ALIAS");
    EXPECT_EQ(drop->emulation, 1);
    EXPECT_EQ(drop->node, 3);
  }
  // The last line needs no line end; lines after the 11th are not read; numbers may stand
  // between spaces.
  std::string text = Drop(kGood);
  // Drops the final CR LF, so the eleventh line ends the text without a line end.
  text.resize(text.size() - 2);
  std::string error;
  EXPECT_TRUE(ParseDropFile(text, error).has_value()) << error;
  // Lines after the eleventh, even control bytes, are ignored.
  EXPECT_TRUE(ParseDropFile(Drop(kGood) + "extra\r\n\x01\x02", error).has_value()) << error;
  std::vector<std::string> spaced = kGood;
  // Spaces around the handle are accepted; it still reads as 7.
  spaced[1] = " 7 ";
  EXPECT_EQ(ParseDropFile(Drop(spaced), error)->handle, 7);
}

TEST(DropFileTest, WhatDoesNotParse) {
  struct Case {
    int line;  // 1-based; 0: the whole text below
    std::string value;
    std::string error_has;
  };
  const Case cases[] = {
      {1, "3", "line 1 (comm type)"}, {1, "", "line 1"},
      {1, "two", "line 1"},           {2, "-1", "line 2 (comm handle)"},
      {2, "99999999999", "line 2"},   {2, "7x", "line 2"},
      {3, "fast", "line 3 (baud)"},   {10, "", "line 10 (emulation)"},
      {10, "1.5", "line 10"},         {11, "", "line 11 (node)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> lines = kGood;
    // Replaces one 1-based line in a copy of the good file, so each case breaks exactly one field.
    lines[static_cast<std::size_t>(c.line - 1)] = c.value;
    std::string error;
    EXPECT_FALSE(ParseDropFile(Drop(lines), error).has_value()) << "line " << c.line;
    // The error names the line, and for some cases the field, of the bad value.
    EXPECT_NE(error.find(c.error_has), std::string::npos) << error;
  }
  std::string error;
  // Empty text counts as zero lines.
  EXPECT_FALSE(ParseDropFile("", error).has_value());
  EXPECT_EQ(error, "has 0 lines, not 11");
  // Ten lines, one short of the eleven required.
  std::vector<std::string> short_file(kGood.begin(), kGood.begin() + 10);
  EXPECT_FALSE(ParseDropFile(Drop(short_file), error).has_value());
  EXPECT_EQ(error, "has 10 lines, not 11");
}

TEST(DropFileTest, ReadingRefusesWhatIsNotASmallFile) {
  std::string error;
  // A path that does not exist must give some error text; its wording is not checked.
  EXPECT_FALSE(ReadDropFile("/nonexistent/door32.sys", error).has_value());
  EXPECT_FALSE(error.empty());
  // /dev/null exists but is not a regular file, and that is what the error says.
  EXPECT_FALSE(ReadDropFile("/dev/null", error).has_value());
  EXPECT_EQ(error, "not a file");
  // A directory is refused too; its message is not checked.
  EXPECT_FALSE(ReadDropFile("/", error).has_value());
}

// ---- telnet -------------------------------------------------------------------------------

constexpr char kIac = '\xff';
// Telnet command bytes, which follow an IAC (0xFF) on the wire.
constexpr char kWill = '\xfb';
constexpr char kWont = '\xfc';
constexpr char kDo = '\xfd';
constexpr char kDont = '\xfe';
constexpr char kSb = '\xfa';
constexpr char kSe = '\xf0';
constexpr char kIp = '\xf4';
// Telnet option codes, which follow WILL, WONT, DO, DONT or SB.
constexpr char kEcho = 1;
constexpr char kSga = 3;
constexpr char kTm = 6;
constexpr char kTtype = 24;
constexpr char kNaws = 31;
constexpr char kLinemode = 34;
constexpr char kNewEnviron = 39;

// Built from a list of chars so that zero bytes stay in the string, which a C-string literal would
// end at.
std::string Bytes(std::initializer_list<char> bytes) {
  return std::string(bytes);
}

// data is what passes on to the key decoder; replies are what would go back to the client.
struct Received {
  std::string data;
  std::string replies;
};

// Models one read: Receive appends the decoded data, then the replies queued so far are taken and
// the queue emptied.
Received Feed(Telnet& telnet, const std::string& wire) {
  Received r;
  telnet.Receive(std::span(reinterpret_cast<const std::uint8_t*>(wire.data()), wire.size()),
                 r.data);
  r.replies = telnet.TakeReplies();
  return r;
}

TEST(TelnetTest, TheOpeningAsksForCharacterModeAndTheWindowSize) {
  Telnet telnet;
  // Open queues our offers: we will echo and suppress go-ahead, and ask the client for its window
  // size and terminal type.
  telnet.Open();
  EXPECT_EQ(telnet.TakeReplies(),
            Bytes({kIac, kWill, kEcho, kIac, kWill, kSga, kIac, kDo, kNaws, kIac, kDo, kTtype}));
  // The client's agreement is not answered again (no negotiation loop); its terminal type is
  // asked for once it agrees to tell it.
  const Received r = Feed(telnet, Bytes({kIac, kDo, kEcho, kIac, kDo, kSga, kIac, kWill, kNaws,
                                         kIac, kWill, kTtype, kIac, kWill, kTtype}));
  // The only reply is one SB TTYPE SEND (1), although WILL TTYPE came twice; the client's other
  // agreements are not answered.
  EXPECT_EQ(r.replies, Bytes({kIac, kSb, kTtype, 1, kIac, kSe}));
  EXPECT_EQ(r.data, "");
}

TEST(TelnetTest, TheTerminalType) {
  struct Case {
    std::string answer;  // after IAC SB TTYPE
    std::optional<std::string> type;
  };
  const Case cases[] = {
      {Bytes({0, 'X', 'T', 'E', 'R', 'M'}), "XTERM"},
      {std::string(1, '\0') + "ANSI-BBS", "ANSI-BBS"},
      {Bytes({1}), std::nullopt},                         // SEND, not IS
      {Bytes({0}), std::nullopt},                         // no name
      {Bytes({0, 'a', ' ', 'b'}), std::nullopt},          // not a plain name
      {Bytes({0, 'a', '\x1b', '[', 'm'}), std::nullopt},  // nor a sequence
      {std::string(1, '\0') + std::string(Telnet::kLongestTerminalType + 1, 'x'), std::nullopt},
  };
  for (const Case& c : cases) {
    Telnet telnet;
    // The whole subnegotiation arrives in one read.
    Feed(telnet, Bytes({kIac, kSb, kTtype}) + c.answer + Bytes({kIac, kSe}));
    EXPECT_EQ(telnet.TakeTerminalType(), c.type) << testing::PrintToString(c.answer);
    // The type can be taken only once; a second take is empty.
    EXPECT_FALSE(telnet.TakeTerminalType().has_value());
  }
}

TEST(TelnetTest, CommandsAreTakenOutAndAnswered) {
  struct Case {
    const char* what;
    std::string wire;
    std::string data;
    std::string replies;
  };
  const Case cases[] = {
      {"plain bytes", "ab\x1b[A", "ab\x1b[A", ""},
      {"IAC IAC is a data 0xFF", Bytes({'a', kIac, kIac, 'b'}),
       "a\xff"
       "b",
       ""},
      {"IAC IP is Ctrl+C", Bytes({kIac, kIp}), "\x03", ""},
      {"every timing mark is answered", Bytes({kIac, kDo, kTm, 'x', kIac, kDo, kTm}), "x",
       Bytes({kIac, kWill, kTm, kIac, kWill, kTm})},
      {"Ctrl+C in line mode", Bytes({kIac, kIp, kIac, kDo, kTm}), "\x03",
       Bytes({kIac, kWill, kTm})},
      {"an option we do not have", Bytes({kIac, kDo, kTtype}), "", Bytes({kIac, kWont, kTtype})},
      {"an option of theirs we do not want", Bytes({kIac, kWill, kLinemode}), "",
       Bytes({kIac, kDont, kLinemode})},
      {"asked to echo unasked", Bytes({kIac, kDo, kEcho}), "", Bytes({kIac, kWill, kEcho})},
      {"told to stop what is off", Bytes({kIac, kDont, kEcho, kIac, kWont, kNaws}), "", ""},
      {"a subnegotiation of another option", Bytes({kIac, kSb, kTtype, 0, 'v', 't', kIac, kSe}), "",
       ""},
      {"a lone IAC at the end waits", Bytes({'z', kIac}), "z", ""},
  };
  // A fresh Telnet for each case, so no case sees state left by another.
  for (const Case& c : cases) {
    Telnet telnet;
    const Received r = Feed(telnet, c.wire);
    EXPECT_EQ(r.data, c.data) << c.what;
    EXPECT_EQ(r.replies, c.replies) << c.what;
    // None of these cases is a window-size report, so no size may appear.
    EXPECT_FALSE(telnet.TakeWindowSize().has_value()) << c.what;
  }
}

TEST(TelnetTest, ACommandCutByTheReadIsTheSame) {
  // Holds data, a timing mark, an escaped 0xFF and an 80-column-style NAWS report of 100 by 30,
  // each of which can be cut.
  const std::string wire =
      Bytes({'a', kIac, kDo, kTm, 'b', kIac, kIac, kIac, kSb, kNaws, 0, 100, 0, 30, kIac, kSe});
  // Every cut point between two bytes, so each command is split at every possible place and must
  // be rebuilt across the two reads.
  for (std::size_t cut = 1; cut < wire.size(); ++cut) {
    Telnet telnet;
    Received first = Feed(telnet, wire.substr(0, cut));
    const Received second = Feed(telnet, wire.substr(cut));
    EXPECT_EQ(first.data + second.data, "ab\xff") << "cut at " << cut;
    EXPECT_EQ(first.replies + second.replies, Bytes({kIac, kWill, kTm})) << "cut at " << cut;
    // Width bytes 0, 100 give 100 and height bytes 0, 30 give 30.
    EXPECT_EQ(telnet.TakeWindowSize(), (NawsSize{100, 30})) << "cut at " << cut;
  }
}

TEST(TelnetTest, TheWindowSize) {
  Telnet telnet;
  telnet.Open();
  telnet.TakeReplies();
  // The newest report counts; one with a side of 0 (unknown) or of the wrong length does not.
  Feed(telnet, Bytes({kIac, kWill, kNaws, kIac, kSb, kNaws, 0, 80, 0, 25, kIac, kSe}));
  // The width bytes are 0 and a doubled IAC, that is 0x00FF = 255; the height bytes 0, 50 give 50.
  Feed(telnet, Bytes({kIac, kSb, kNaws, 0, kIac, kIac, 0, 50, kIac, kSe}));
  EXPECT_EQ(telnet.TakeWindowSize(), (NawsSize{255, 50}));
  EXPECT_FALSE(telnet.TakeWindowSize().has_value());
  // A width of 0 means unknown, so the report is ignored.
  Feed(telnet, Bytes({kIac, kSb, kNaws, 0, 0, 0, 25, kIac, kSe}));
  // Only three size bytes, the wrong length, so it is ignored.
  Feed(telnet, Bytes({kIac, kSb, kNaws, 0, 80, 0, kIac, kSe}));
  EXPECT_FALSE(telnet.TakeWindowSize().has_value());
  // Four doubled IACs give four 0xFF bytes, 65535 for each side, and the ninth IAC with SE ends
  // the subnegotiation.
  Feed(telnet,
       Bytes({kIac, kSb, kNaws, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kIac, kSe}));
  EXPECT_EQ(telnet.TakeWindowSize(), (NawsSize{65535, 65535}));
}

TEST(TelnetTest, AFloodOfRequestsNeverGrowsTheAnswers) {
  Telnet telnet;
  std::string flood;
  // 100000 timing marks, each of which would get a three-byte reply if none were capped.
  for (int i = 0; i < 100'000; ++i) flood += Bytes({kIac, kDo, kTm});
  const Received r = Feed(telnet, flood);
  // The replies are capped at kMostReplies, yet some are still sent.
  EXPECT_LE(r.replies.size(), Telnet::kMostReplies);
  EXPECT_GT(r.replies.size(), 0u);
  // Once taken, there is room again.
  EXPECT_EQ(Feed(telnet, Bytes({kIac, kDo, kTm})).replies, Bytes({kIac, kWill, kTm}));
  // The data of one read is bounded too.
  const std::string big(Telnet::kMostData + 1000, 'k');
  // The data of one Receive is cut to kMostData bytes.
  EXPECT_EQ(Feed(telnet, big).data.size(), Telnet::kMostData);
}

TEST(TelnetTest, SentDataDoublesIac) {
  Telnet telnet;
  std::string wire;
  // The literal is split after each \xff so that the b is not read as part of the hex escape; the
  // explicit length keeps the 0xFF bytes.
  telnet.Encode(std::string("a\xff"
                            "b\xff",
                            4),
                wire);
  EXPECT_EQ(wire, std::string("a\xff\xff"
                              "b\xff\xff",
                              6));
  // Only the escaping: no line-end translation.
  wire.clear();
  // CR LF and a bare LF pass through as they are.
  telnet.Encode("x\r\ny\n", wire);
  EXPECT_EQ(wire, "x\r\ny\n");
}

// ---- a caller's terminal type ------------------------------------------------------------

TEST(TerminalTypeTest, BbsTerminalsGetCp437AndOthersWhatTheirNameSays) {
  // BBS terminal names, in either case, select the CP437 mode.
  for (const char* bbs : {"ANSI", "ansi-bbs", "SyncTERM", "PCANSI", "cp437"}) {
    EXPECT_EQ(ModeForTerminalType(bbs), Mode::kCp437) << bbs;
  }
  for (const char* modern : {"XTERM-256COLOR", "xterm-256color", "tmux-256color", "xterm-kitty"}) {
    // Modern terminal names get some other mode, never a pixel mode.
    const Mode mode = ModeForTerminalType(modern);
    EXPECT_NE(mode, Mode::kCp437) << modern;
    EXPECT_FALSE(IsPixelMode(mode)) << modern;  // a socket cannot tell the cell's pixels
  }
}

// ---- line ends ----------------------------------------------------------------------------

TEST(RawLineTest, BareLineFeedsGetTheirCarriageReturn) {
  struct Case {
    std::vector<std::string> parts;
    std::string out;
  };
  const Case cases[] = {
      {{"a\nb\n"}, "a\r\nb\r\n"}, {{"a\r\nb\r\n"}, "a\r\nb\r\n"},
      {{"\n\n"}, "\r\n\r\n"},     {{"a\r", "\nb"}, "a\r\nb"},  // cut between CR and LF
      {{"a", "\n"}, "a\r\n"},     {{"\r", "\r\n"}, "\r\r\n"},
  };
  for (const Case& c : cases) {
    std::string out;
    // Carries the last byte written across parts, so an LF that follows a CR in an earlier part
    // gets no second CR; it starts at 0, so a leading LF gets one.
    char last = 0;
    for (const std::string& part : c.parts) AppendCrLf(part, last, out);
    EXPECT_EQ(out, c.out) << testing::PrintToString(c.parts);
  }
}

}  // namespace
}  // namespace host::term
