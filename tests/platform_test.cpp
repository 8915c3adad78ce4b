// The stand-in PC: DAC ports, video BIOS, DOS vectors and heap, keyboard delivery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless_host.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"
#include "tools/common/headless_machine.h"

namespace {

using platform::Registers;
using testing_support::MachineTest;

using PlatformTest = MachineTest;

// Reads one palette entry as a red, green, blue triple, so a test can compare a whole entry with a
// single array equality.
std::array<std::uint8_t, 3> Entry(int i) {
  return platform::Dac()[i];
}

// Starting at index 254, nine data bytes fill three entries at three bytes each: 1..3 go to 254,
// 4..6 to 255, and 7..9 land in entry 0 after the wrap.
TEST_F(PlatformTest, DacTakesIndexThenRedGreenBlueAndMovesOnAfterBlue) {
  platform::PortOut(platform::kPortDacWriteIndex, 254);
  const std::uint8_t values[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (std::uint8_t v : values) platform::PortOut(platform::kPortDacData, v);
  EXPECT_EQ(Entry(254), (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(Entry(255), (std::array<std::uint8_t, 3>{4, 5, 6}));
  EXPECT_EQ(Entry(0), (std::array<std::uint8_t, 3>{7, 8, 9})) << "the index wraps 255 -> 0";

  // A new index restarts the red/green/blue count; only the low six bits are kept.
  platform::PortOut(platform::kPortDacWriteIndex, 10);
  // 0xFF masked to six bits is 63, the red of entry 10; its green and blue are never written,
  // because the index change on the next line restarts the count at red for entry 11.
  platform::PortOut(platform::kPortDacData, 0xFF);
  platform::PortOut(platform::kPortDacWriteIndex, 11);
  // For entry 11, 0x40 masked to six bits is 0, 0x7F is 63 and 63 stays 63, giving {0, 63, 63}.
  platform::PortOut(platform::kPortDacData, 0x40);
  platform::PortOut(platform::kPortDacData, 0x7F);
  platform::PortOut(platform::kPortDacData, 63);
  EXPECT_EQ(Entry(10)[0], 63);
  EXPECT_EQ(Entry(11), (std::array<std::uint8_t, 3>{0, 63, 63}));
}

TEST_F(PlatformTest, DacBlockLoadFillsAllEntriesFromTheTable) {
  std::array<std::uint8_t, 768> table{};
  // i * 7 is cut to a byte, so many values exceed 63 and the six-bit mask is exercised; for
  // example i = 10 gives 70, stored as 70 & 0x3F = 6.
  for (int i = 0; i < 768; ++i) table[i] = static_cast<std::uint8_t>(i * 7);
  Registers r;
  // AX=1012h is the block load: BX is the first entry (0), CX the count (100h = 256 entries), and
  // far_data supplies 256 * 3 = 768 bytes.
  r.ax = 0x1012;
  r.bx = 0;
  r.cx = 0x0100;
  r.far_data = table.data();
  platform::Interrupt(platform::kIntVideo, r);
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      // ASSERT stops at the first bad component rather than reporting up to 768 failures.
      ASSERT_EQ(Entry(i)[c], table[3 * i + c] & 0x3F) << "entry " << i << " component " << c;
    }
  }
}

// With VGA present, the AH=12h BL=36h probe sets AL to 12h; without VGA it leaves AL at 0. AH=0Fh
// reports the configured mode, including a set bit 7.
TEST_F(PlatformTest, VideoModesAndTheProbe) {
  struct Case {
    const char* name;
    bool vga;
    std::uint8_t shell_mode;
    std::uint8_t probe_al;     // AL after AH=12h BL=36h AL=0
    std::uint8_t reported_al;  // AL after AH=0Fh
  };
  const Case cases[] = {
      {"VGA, text mode", true, 0x03, 0x12, 0x03},
      {"VGA, mode set without clearing", true, 0x83, 0x12, 0x83},
      {"no VGA", false, 0x07, 0x00, 0x07},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MachineConfig config;
    config.vga = c.vga;
    config.video_mode = c.shell_mode;
    // Each case boots with its own configuration, so the mode set for one case is not what the
    // next case reads.
    Boot(config);
    Registers probe;
    probe.ax = 0x1200;
    probe.bx = 0x0036;
    platform::Interrupt(platform::kIntVideo, probe);
    EXPECT_EQ(probe.al(), c.probe_al);
    Registers get;
    get.ax = 0x0F00;
    platform::Interrupt(platform::kIntVideo, get);
    EXPECT_EQ(get.al(), c.reported_al);
  }
}

TEST_F(PlatformTest, SettingAModeClearsDisplayMemoryUnlessBitSevenAsksNotTo) {
  platform::DisplayMemory()[100] = 9;
  Registers keep;
  // AH=0 sets the mode; AL=93h is mode 13h with bit 7 set, so display memory is kept and AH=0Fh
  // later reports 93h.
  keep.ax = 0x0093;
  platform::Interrupt(platform::kIntVideo, keep);
  EXPECT_EQ(platform::VideoMode(), 0x13);
  EXPECT_EQ(platform::DisplayMemory()[100], 9);
  Registers get;
  get.ax = 0x0F00;
  platform::Interrupt(platform::kIntVideo, get);
  EXPECT_EQ(get.al(), 0x93) << "the no-clear flag is reported back";

  Registers clear;
  // The same mode without bit 7 clears display memory, so the marker byte becomes 0.
  clear.ax = 0x0013;
  platform::Interrupt(platform::kIntVideo, clear);
  EXPECT_EQ(platform::DisplayMemory()[100], 0);
}

TEST_F(PlatformTest, FontPointerIsTheFullGraphicsTable) {
  Registers r;
  // AX=1130h with BH=01h asks for a font pointer; the table is far_data offset by the returned BP.
  r.ax = 0x1130;
  r.bx = 0x0100;
  platform::Interrupt(platform::kIntVideo, r);
  ASSERT_NE(r.far_data, nullptr);
  // The small filled square the pages use is there.
  const std::uint8_t* square = r.far_data + r.bp + 8 * 0xFE;
  int lit = 0;
  // Counting set bits over all 8 rows gives the number of lit pixels; any nonzero count shows the
  // glyph is drawn.
  for (int row = 0; row < 8; ++row) lit += __builtin_popcount(square[row]);
  EXPECT_GT(lit, 0);
}

// Empty on purpose: only its address matters, as a vector value that can be recognised when read
// back.
void MarkerHandler() {}

TEST_F(PlatformTest, DosVectorServicesAndKeyboardDelivery) {
  Registers get;
  // AH=35h reads a vector and AH=25h sets one; AL=09h selects the keyboard vector.
  get.ax = 0x3509;
  platform::Interrupt(platform::kIntDos, get);
  ASSERT_NE(get.vector, nullptr) << "vector 9 holds the BIOS's own handler at start";

  Registers set;
  set.ax = 0x2509;
  set.vector = MarkerHandler;
  platform::Interrupt(platform::kIntDos, set);
  Registers again;
  again.ax = 0x3509;
  platform::Interrupt(platform::kIntDos, again);
  EXPECT_EQ(again.vector, MarkerHandler);

  // Put the BIOS handler back: a queued byte reaches it at the next safe point, and it
  // acknowledges the byte the way the hardware wants.
  set.vector = get.vector;
  platform::Interrupt(platform::kIntDos, set);
  // The log length is recorded so that only entries written by this delivery are compared.
  const std::size_t mark = testing_support::Log().size();
  platform::QueueKeyboardByte(0x2A);  // left shift down
  EXPECT_EQ(testing_support::Log().size(), mark) << "nothing is delivered before a safe point";
  // FrameWritten is the safe point at which the queued byte reaches the handler.
  platform::FrameWritten();
  // The handler reads data port 60h, reads 61h, pulses bit 7 of 61h high and back low, then sends
  // 20h to port 20h.
  EXPECT_EQ(LogText(mark), (std::vector<std::string>{"in 060h=2Ah", "in 061h=00h", "out 061h,80h",
                                                     "out 061h,00h", "out 020h,20h"}));
  // Scan code 2Ah sets bit 1 (0x02) of the shift flags.
  EXPECT_EQ(platform::BiosDataByte(platform::kBdaShiftFlags) & 0x02, 0x02);
}

// The keyboard queue holds a fixed number of bytes: one more is refused, and a delivery makes
// room again. A headless frame that brings more than that still delivers every byte, in order.
TEST_F(PlatformTest, KeyboardQueueIsBoundedAndTheHeadlessHostDeliversPastIt) {
  const std::size_t capacity = platform::kKeyboardQueueBytes;
  // Exactly capacity bytes fit; each call must report success.
  for (std::size_t i = 0; i < capacity; ++i) ASSERT_TRUE(platform::QueueKeyboardByte(0x10));
  EXPECT_FALSE(platform::QueueKeyboardByte(0x11)) << "a full queue drops the byte";
  const std::size_t mark = testing_support::Log().size();
  // Draining delivers every queued byte; only data-port reads after the mark are counted.
  platform::DeliverKeyboardBytes();
  std::size_t delivered = 0;
  for (std::size_t i = mark; i < testing_support::Log().size(); ++i) {
    const auto& e = testing_support::Log()[i];
    if (e.kind == platform::LogKind::kPortIn && e.number == platform::kPortKeyboardData) {
      EXPECT_EQ(e.value, 0x10);
      ++delivered;
    }
  }
  EXPECT_EQ(delivered, capacity);
  EXPECT_TRUE(platform::QueueKeyboardByte(0x12));

  std::vector<host::ScriptedKey> keys;
  // capacity + 100 keys, all due at frame 1, with byte values cycling through 0..4Fh so their
  // order can be checked.
  for (std::size_t i = 0; i < capacity + 100; ++i) {
    keys.push_back({1, static_cast<std::uint8_t>(i % 0x50)});
  }
  host::HeadlessHost scripted(keys);
  tools::BootHeadless(scripted);
  // A single frame has to deliver every scripted byte, even though there are more of them than the
  // queue holds.
  platform::FrameWritten();
  std::vector<std::uint8_t> bytes;
  for (const auto& e : testing_support::Log()) {
    if (e.kind == platform::LogKind::kPortIn && e.number == platform::kPortKeyboardData) {
      bytes.push_back(e.value);
    }
  }
  ASSERT_EQ(bytes.size(), keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(bytes[i], keys[i].byte) << i;
}

TEST_F(PlatformTest, HeapAccountsForEveryBlockAndJoinsFreedNeighbours) {
  platform::MachineConfig config;
  config.conventional_memory = 190000;
  Boot(config);
  // Only a fresh 190000-byte pool is free, and it is one block.
  EXPECT_EQ(platform::LargestFreeBlock(), 190000u);
  std::uint8_t* a = platform::Allocate(64000);
  std::uint8_t* b = platform::Allocate(64000);
  std::uint8_t* c = platform::Allocate(4096);
  // The three blocks leave a 57904-byte tail.
  EXPECT_EQ(platform::LargestFreeBlock(), 190000u - 64000 - 64000 - 4096);
  platform::Release(b, 64000);
  // The freed 64000-byte hole is larger than the 57904-byte tail, so it becomes the largest block.
  EXPECT_EQ(platform::LargestFreeBlock(), 64000u) << "the hole is smaller than the tail";
  platform::Release(a, 64000);
  EXPECT_EQ(platform::LargestFreeBlock(), 128000u) << "two freed neighbours become one block";
  platform::Release(c, 4096);
  // Freeing c joins the 128000-byte block, c's 4096 bytes and the 57904-byte tail into 190000.
  EXPECT_EQ(platform::LargestFreeBlock(), 190000u);
}

TEST_F(PlatformTest, HeapOverflowEndsTheProgram) {
  platform::MachineConfig config;
  config.conventional_memory = 1000;
  Boot(config);
  // Asking for 2000 bytes out of 1000 ends the program run by RunProgram with exit code 203.
  const int code = platform::RunProgram([] { platform::Allocate(2000); });
  EXPECT_EQ(code, 203);
  EXPECT_EQ(testing_support::OutputLines(), std::vector<std::string>{"Heap overflow"});
}

TEST_F(PlatformTest, TypematicRequestIsRecordedOnly) {
  Registers r;
  r.ax = 0x0305;
  r.bx = 0x2698;
  // BX=2698h is passed as given; the only visible effect is the request count.
  platform::Interrupt(platform::kIntBiosKeyboard, r);
  EXPECT_EQ(platform::TypematicRequests(), 1u);
}

TEST(KeyScript, ParsesFramesAndBytes) {
  struct Case {
    const char* text;
    bool ok;
    std::vector<std::pair<std::uint64_t, std::uint8_t>> keys;
  };
  // Groups are "frame:hex bytes" separated by commas, and spaces may appear around the parts. The
  // result is ordered by frame, and bytes within a frame keep script order, so "3:02,1:01,3:03 04"
  // yields 1:01, 3:02, 3:03, 3:04.
  const Case cases[] = {
      {"", true, {}},
      {"0:01", true, {{0, 0x01}}},
      {"300:81,12:01", true, {{12, 0x01}, {300, 0x81}}},
      {"5:E0 48", true, {{5, 0xE0}, {5, 0x48}}},
      {"5: E0  48 ,2:1", true, {{2, 0x01}, {5, 0xE0}, {5, 0x48}}},
      {"3:02,1:01,3:03 04", true, {{1, 0x01}, {3, 0x02}, {3, 0x03}, {3, 0x04}}},
      {"5", false, {}},
      {"x:01", false, {}},
      {"5:100", false, {}},
      {"5:zz", false, {}},
      {"5:", false, {}},
      {":01", false, {}},  // no frame number is not frame 0
      {"18446744073709551615:01", true, {{18446744073709551615u, 0x01}}},
      {"18446744073709551616:01", false, {}},
      {"99999999999999999999:01", false, {}},
      {"-1:01", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<host::ScriptedKey> keys;
    std::string error;
    ASSERT_EQ(host::ParseKeyScript(c.text, keys, error), c.ok) << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    ASSERT_EQ(keys.size(), c.keys.size());
    // The vector is expected to be sized exactly, with no spare capacity left by growth.
    EXPECT_EQ(keys.capacity(), keys.size()) << "room for exactly the bytes the script names";
    for (std::size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(keys[i].frame, c.keys[i].first);
      EXPECT_EQ(keys[i].byte, c.keys[i].second);
    }
  }
}

}  // namespace
