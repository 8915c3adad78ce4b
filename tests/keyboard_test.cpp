// The key-state table and its interrupt handler, the vector 9 take-over through DOS, and the
// keyboard start-up's probe and repeat-rate request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/host.h"
#include "intro/driver.h"
#include "keyboard/keyboard.h"
#include "platform/pc.h"
#include "tests/machine_fixture.h"

namespace {

using testing_support::MachineTest;

class KeyboardTest : public MachineTest {
 protected:
  // The keyboard sends these bytes; each reaches whatever vector 9 holds.
  static void Send(std::initializer_list<std::uint8_t> bytes) {
    for (std::uint8_t b : bytes) platform::QueueKeyboardByte(b);
    platform::DeliverKeyboardBytes();
  }
  static platform::InterruptHandler Vector9() {
    platform::Registers r;
    r.ax = 0x3509;
    platform::Interrupt(platform::kIntDos, r);
    return r.vector;
  }
  static std::vector<int> Table() {
    return std::vector<int>(std::begin(keyboard::KeyDown), std::end(keyboard::KeyDown));
  }
};

TEST_F(KeyboardTest, HandlerPortAccessesInOrder) {
  keyboard::InstallKeyboard();
  platform::PortOut(platform::kPortSystemControl, 0x4C);
  testing_support::ClearLog();
  Send({0x1E});
  EXPECT_EQ(LogText(), (std::vector<std::string>{
                           "in 060h=1Eh", "in 061h=4Ch",
                           "out 061h,CCh",  // acknowledge pulse: bit 7 up
                           "out 061h,4Ch",  // and back
                           "out 020h,20h",  // end of interrupt
                       }));
  EXPECT_EQ(keyboard::LastScanCode(), 0x1E);
  EXPECT_EQ(keyboard::KeyDown[0x1E], 1);
}

// Bit 7 alone decides, byte by byte; the table keeps states, not events.
TEST_F(KeyboardTest, TableRules) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::vector<std::pair<int, int>> entries;  // index, value afterwards
  };
  const Case cases[] = {
      {"make", {0x01}, {{0x01, 1}}},
      {"repeated make stays down", {0x01, 0x01, 0x01}, {{0x01, 1}}},
      {"break", {0x01, 0x81}, {{0x01, 0}}},
      {"press and release between two polls", {0x1C, 0x9C}, {{0x1C, 0}}},
      {"E0h clears entry 60h, grey up sets the keypad's 48h",
       {0x60, 0xE0, 0x48},
       {{0x60, 0}, {0x48, 1}}},
      {"E1h clears entry 61h", {0x61, 0xE1}, {{0x61, 0}}},
      {"the acknowledge byte FAh clears entry 7Ah", {0x7A, 0xFA}, {{0x7A, 0}}},
      {"a break for a key never pressed", {0xB0}, {{0x30, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Boot();
    keyboard::InstallKeyboard();
    std::vector<int> expected(128, 0);
    for (std::uint8_t b : c.bytes) {
      Send({b});
    }
    for (auto [index, value] : c.entries) expected[index] = value;
    // Entries the case does not name keep what the bytes left there.
    for (std::uint8_t b : c.bytes) {
      bool named = false;
      for (auto [index, value] : c.entries) named = named || index == (b & 0x7F);
      if (!named) expected[b & 0x7F] = b < 0x80 ? 1 : 0;
    }
    EXPECT_EQ(Table(), expected);
  }
}

TEST_F(KeyboardTest, InstallAndRemoveThroughDos) {
  const platform::InterruptHandler bios = Vector9();
  testing_support::ClearLog();
  keyboard::InstallKeyboard();
  ASSERT_EQ(testing_support::Log().size(), 2u);
  EXPECT_EQ(testing_support::Describe(testing_support::Log()[0]),
            "int 21h AX=3509h BX=0000h CX=0000h DX=0000h");
  EXPECT_EQ(testing_support::Describe(testing_support::Log()[1]),
            "int 21h AX=2509h BX=0000h CX=0000h DX=0000h");
  EXPECT_EQ(testing_support::Log()[1].in.vector, keyboard::KeyboardHandler);
  EXPECT_EQ(keyboard::SavedKeyboardVector(), bios);
  EXPECT_EQ(Vector9(), keyboard::KeyboardHandler);

  // While installed no key reaches the BIOS: its shift flags stay as they were.
  Send({0x2A, 0x01});
  EXPECT_EQ(platform::BiosDataByte(platform::kBdaShiftFlags), 0);

  testing_support::ClearLog();
  keyboard::RemoveKeyboard();
  ASSERT_EQ(testing_support::Log().size(), 1u);
  EXPECT_EQ(testing_support::Describe(testing_support::Log()[0]),
            "int 21h AX=2509h BX=0000h CX=0000h DX=0000h");
  EXPECT_EQ(Vector9(), bios);
  // The table keeps its values; the BIOS has the keyboard again.
  EXPECT_EQ(keyboard::KeyDown[0x01], 1);
  EXPECT_EQ(keyboard::KeyDown[0x2A], 1);
  Send({0x1D});
  EXPECT_EQ(platform::BiosDataByte(platform::kBdaShiftFlags), 0x04);
  EXPECT_EQ(keyboard::KeyDown[0x1D], 0);
}

TEST_F(KeyboardTest, KeyHeldWhileInstallingReadsUpUntilItRepeats) {
  Send({0x01});  // the BIOS handler takes it
  keyboard::InstallKeyboard();
  EXPECT_EQ(keyboard::KeyDown[0x01], 0);
  Send({0x01});
  EXPECT_EQ(keyboard::KeyDown[0x01], 1);
}

TEST_F(KeyboardTest, EnhancedKeyboardProbe) {
  struct Case {
    platform::KeyboardKind kind;
    std::uint8_t shift_flags;
    bool enhanced;
  };
  const Case cases[] = {
      {platform::KeyboardKind::kEnhanced, 0x00, true},
      {platform::KeyboardKind::kEnhanced, 0x5A, true},
      {platform::KeyboardKind::kBasic, 0x00, false},    // status bit 4 clear
      {platform::KeyboardKind::kOldBios, 0x00, false},  // AL comes back as FFh
      {platform::KeyboardKind::kOldBios, 0x0F, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind) * 1000 + c.shift_flags);
    platform::MachineConfig config;
    config.keyboard = c.kind;
    Boot(config);
    platform::SetBiosDataByte(platform::kBdaShiftFlags, c.shift_flags);
    char second[64];
    std::snprintf(second, sizeof second, "int 16h AX=12%02Xh BX=0000h CX=0000h DX=0000h",
                  c.shift_flags ^ 0xFF);
    EXPECT_EQ(keyboard::EnhancedKeyboard(), c.enhanced);
    EXPECT_EQ(LogText(),
              (std::vector<std::string>{"int 16h AX=0200h BX=0000h CX=0000h DX=0000h", second}));
    testing_support::ClearLog();
    keyboard::KeyboardStartup();
    EXPECT_EQ(platform::TypematicRequests(), c.enhanced ? 1u : 0u);
  }
}

// A host that notes every call the machine makes of it.
class SpyHost : public host::Host {
 public:
  bool OpenDisplay() override {
    ++calls;
    return has_display;
  }
  void ModeSet(std::uint8_t) override { ++calls; }
  void WriteOutput(std::string_view) override {}
  void ShowFrame() override {
    ++calls;
    if (escape_at_first_frame) platform::QueueKeyboardByte(0x01);
  }
  int calls = 0;
  bool has_display = true;
  bool escape_at_first_frame = true;
};

// The repeat-rate request goes out first and exactly once, also on runs refused later; it is
// recorded by our BIOS and changes nothing else: no host call, no BIOS data byte.
TEST_F(KeyboardTest, TypematicRequestOnceEvenOnRefusedRuns) {
  struct Case {
    const char* name;
    int cpu_class;
    std::uint32_t memory;
    bool vga;
    int exit_code;
  };
  const Case cases[] = {
      {"normal run", -1, 573440, true, 0},
      {"processor refused", 6, 573440, true, 1},
      {"memory refused", -1, 196607, true, 1},
      {"no VGA", -1, 573440, false, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::MachineConfig config;
    config.cpu_class = c.cpu_class;
    config.conventional_memory = c.memory;
    config.vga = c.vga;
    intro::LoadProgram();
    SpyHost spy;
    platform::Boot(config, spy);
    EXPECT_EQ(platform::RunProgram(intro::RunIntro), c.exit_code);
    EXPECT_EQ(platform::TypematicRequests(), 1u);
    const auto& log = testing_support::Log();
    std::vector<std::string> keyboard_calls;
    for (const auto& e : log) {
      if (e.kind == platform::LogKind::kInterrupt && e.number == platform::kIntBiosKeyboard) {
        keyboard_calls.push_back(testing_support::Describe(e));
      }
    }
    EXPECT_EQ(keyboard_calls,
              (std::vector<std::string>{"int 16h AX=0200h BX=0000h CX=0000h DX=0000h",
                                        "int 16h AX=12FFh BX=0000h CX=0000h DX=0000h",
                                        "int 16h AX=0305h BX=2698h CX=0000h DX=0000h"}));
    EXPECT_EQ(testing_support::Describe(log[2]), "int 16h AX=0305h BX=2698h CX=0000h DX=0000h")
        << "before anything else happens";
  }

  // The request alone: nothing of the machine's state or the host's changes.
  intro::LoadProgram();
  SpyHost spy;
  platform::MachineConfig config;
  platform::Boot(config, spy);
  std::vector<std::uint8_t> bios_data;
  for (int i = 0; i < 256; ++i) bios_data.push_back(platform::BiosDataByte(i));
  keyboard::KeyboardStartup();
  EXPECT_EQ(platform::TypematicRequests(), 1u);
  EXPECT_EQ(spy.calls, 0);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(platform::BiosDataByte(i), bios_data[i]) << i;
}

}  // namespace
