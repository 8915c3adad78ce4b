// Taking the terminal and giving it back, through a real pseudo-terminal (and a socket pair
// for a door's connection), with a fake terminal at the far end where answers are needed.
#include "host/term/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "host/steady_clock.h"

namespace host::term {
namespace {

using std::chrono::milliseconds;

// What differs between two termios settings, empty when nothing does (what `stty -g` shows).
std::string TermiosDiff(const termios& a, const termios& b) {
  std::string d;
  auto flag = [&d](const char* name, tcflag_t x, tcflag_t y) {
    if (x != y)
      d += std::string(name) + " " + std::to_string(x) + " != " + std::to_string(y) + "; ";
  };
  flag("iflag", a.c_iflag, b.c_iflag);
  flag("oflag", a.c_oflag, b.c_oflag);
  flag("cflag", a.c_cflag, b.c_cflag);
  flag("lflag", a.c_lflag, b.c_lflag);
  for (std::size_t i = 0; i < NCCS; ++i) {
    if (a.c_cc[i] != b.c_cc[i]) d += "cc[" + std::to_string(i) + "] differs; ";
  }
  if (cfgetispeed(&a) != cfgetispeed(&b) || cfgetospeed(&a) != cfgetospeed(&b)) d += "speed; ";
  return d;
}

std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char b : bytes) {
    if (b == 0x1B) {
      out += "ESC";
    } else if (b < 0x20 || b > 0x7E) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      out += hex;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out;
}

// Everything readable on fd now: waits a little for the first bytes, and for more after each
// (a pseudo-terminal hands written bytes to its other side a moment later, later under load).
std::string Drain(int fd) {
  std::string out;
  char buffer[4096];
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, out.empty() ? 200 : 100) <= 0 || (p.revents & POLLIN) == 0) break;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

// The far end of the line: reads what the program writes and answers the questions it knows,
// as a terminal of the given kind would.
class FakeTerminal {
 public:
  struct Kind {
    bool answers = true;             // answers device attributes and cursor reports
    std::optional<int> kitty_flags;  // speaks the kitty protocol, with these flags now
    int rows = 50;
    int cols = 132;
    std::string typed_first;  // typed by the user before the answers come
  };
  // A kind of terminal: the default one changed by `change`.
  template <typename Change>
  static Kind Like(Change change) {
    Kind kind;
    change(kind);
    return kind;
  }
  FakeTerminal(int fd, Kind kind) : fd_(fd), kind_(std::move(kind)), thread_([this] { Run(); }) {}
  ~FakeTerminal() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  // All the program wrote, including what came after the last question and was not read yet.
  std::string written() {
    Stop();
    seen_ += Drain(fd_);
    return seen_;
  }

 private:
  void Answer(const std::string& bytes) {
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      ADD_FAILURE() << "the fake terminal could not answer";
    }
  }
  void Run() {
    std::size_t looked = 0;
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 5) <= 0 || (p.revents & POLLIN) == 0) continue;
      char buffer[512];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      seen_.append(buffer, static_cast<std::size_t>(n));
      // Questions are answered in the order they come.
      for (;;) {
        const std::size_t esc = seen_.find('\x1b', looked);
        if (esc == std::string::npos) {
          looked = seen_.size();
          break;
        }
        const std::size_t end = seen_.find_first_of(
            "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~", esc + 2);
        if (end == std::string::npos) break;
        const std::string seq = seen_.substr(esc, end + 1 - esc);
        looked = end + 1;
        if (!kind_.typed_first.empty()) {
          Answer(kind_.typed_first);
          kind_.typed_first.clear();
        }
        if (seq == "\x1b[?u" && kind_.kitty_flags) {
          Answer("\x1b[?" + std::to_string(*kind_.kitty_flags) + "u");
        } else if (seq == "\x1b[>3u" && kind_.kitty_flags) {
          kind_.kitty_flags = 3;
        } else if (seq == "\x1b[<u" && kind_.kitty_flags) {
          kind_.kitty_flags = 0;
        } else if (seq == "\x1b[999;999H") {
          row_ = kind_.rows;
          col_ = kind_.cols;
        } else if (seq == "\x1b[6n" && kind_.answers) {
          Answer("\x1b[" + std::to_string(row_) + ";" + std::to_string(col_) + "R");
        } else if (seq == "\x1b[c" && kind_.answers) {
          Answer("\x1b[?62;4c");
        }
      }
    }
  }

  int fd_;
  Kind kind_;
  std::atomic<bool> stop_{false};
  std::string seen_;
  int row_ = 1;
  int col_ = 1;
  std::thread thread_;
};

// A pseudo-terminal: the program's side (slave) and the terminal's side (master).
class PtyTest : public testing::Test {
 protected:
  void Open(bool with_size) {
    winsize ws{40, 100, 800, 640};
    ASSERT_EQ(openpty(&master_, &slave_, nullptr, nullptr, with_size ? &ws : nullptr), 0)
        << std::strerror(errno);
    ASSERT_EQ(tcgetattr(slave_, &before_), 0);
  }
  void SetUp() override { Open(true); }
  void TearDown() override {
    GiveBackTerminal();
    if (master_ >= 0) close(master_);
    if (slave_ >= 0) close(slave_);
  }
  TakeOptions Options(Nanoseconds wait = milliseconds(50)) const {
    TakeOptions o;
    o.in_fd = slave_;
    o.out_fd = slave_;
    o.answer_wait = wait;
    return o;
  }
  std::string Now() const {
    termios now{};
    tcgetattr(slave_, &now);
    return TermiosDiff(now, before_);
  }
  static std::string Leave(bool kitty) {
    return std::string(kLeaveStart) + (kitty ? std::string(kPopKittyFlags) : "") +
           std::string(kLeaveScreen);
  }

  int master_ = -1;
  int slave_ = -1;
  termios before_{};
};

TEST_F(PtyTest, WindowSizeWithCellPixels) {
  EXPECT_EQ(WindowSize(slave_), (TermSize{100, 40, 8, 16}));
  EXPECT_EQ(WindowSize(master_), (TermSize{100, 40, 8, 16}));
}

TEST(WindowSize, NoneForAPipe) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  EXPECT_EQ(WindowSize(fds[1]), std::nullopt);
  close(fds[0]);
  close(fds[1]);
}

// A terminal that does not speak the kitty protocol: raw while taken, then exactly as it was,
// with the screen, the cursor and the questions written in between.
TEST_F(PtyTest, TakenAndGivenBackExactly) {
  InputDecoder decoder;
  TakenTerminal taken;
  std::string error;
  ASSERT_TRUE(TakeTerminal(Options(), decoder, taken, error)) << error;
  EXPECT_TRUE(TerminalTaken());
  EXPECT_TRUE(taken.raw);
  termios raw{};
  tcgetattr(slave_, &raw);
  EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(taken.size, (TermSize{100, 40, 8, 16}));
  EXPECT_EQ(taken.size_from, TakenTerminal::SizeFrom::kWindow);
  EXPECT_EQ(taken.kitty_flags, -1);
  EXPECT_FALSE(decoder.kitty_protocol());

  GiveBackTerminal();
  EXPECT_FALSE(TerminalTaken());
  EXPECT_EQ(Now(), "");
  const std::string expected = std::string(kEnterScreen) + std::string(kAskKittyFlags) +
                               std::string(kAskDeviceAttributes) + Leave(false);
  EXPECT_EQ(Printable(Drain(master_)), Printable(expected));
  GiveBackTerminal();  // harmless twice
  EXPECT_EQ(Printable(Drain(master_)), "");
}

TEST_F(PtyTest, OnlyOnceAtATime) {
  InputDecoder decoder;
  TakenTerminal taken;
  std::string error;
  ASSERT_TRUE(TakeTerminal(Options(milliseconds(1)), decoder, taken, error)) << error;
  EXPECT_FALSE(TakeTerminal(Options(milliseconds(1)), decoder, taken, error));
  EXPECT_EQ(error, "the terminal is already taken");
}

TEST_F(PtyTest, KittyProtocolPushedAndPopped) {
  FakeTerminal terminal(master_, FakeTerminal::Like([](auto& k) { k.kitty_flags = 0; }));
  InputDecoder decoder;
  TakenTerminal taken;
  std::string error;
  ASSERT_TRUE(TakeTerminal(Options(milliseconds(2000)), decoder, taken, error)) << error;
  EXPECT_EQ(taken.kitty_flags, 3);
  EXPECT_TRUE(decoder.kitty_protocol());
  EXPECT_EQ(taken.device_attributes, (std::vector<int>{62, 4}));
  GiveBackTerminal();
  EXPECT_EQ(Now(), "");
  const std::string expected =
      std::string(kEnterScreen) + "\x1b[?u\x1b[c" + "\x1b[>3u\x1b[?u\x1b[c" + Leave(true);
  EXPECT_EQ(Printable(terminal.written()), Printable(expected));
}

// A pseudo-terminal that does not know its size is asked, as a door's connection is.
TEST_F(PtyTest, SizeAskedWhenTheTerminalDoesNotKnowIt) {
  close(master_);
  close(slave_);
  Open(false);
  FakeTerminal terminal(master_, FakeTerminal::Like([](auto& k) { k.rows = 33, k.cols = 91; }));
  InputDecoder decoder;
  TakenTerminal taken;
  std::string error;
  ASSERT_TRUE(TakeTerminal(Options(milliseconds(2000)), decoder, taken, error)) << error;
  EXPECT_EQ(taken.size, (TermSize{91, 33}));
  EXPECT_EQ(taken.size_from, TakenTerminal::SizeFrom::kAnswer);
}

// Raising a signal in the process and checking what it left.
TEST_F(PtyTest, FirstQuitSignalOnlyAsks) {
  InputDecoder decoder;
  TakenTerminal taken;
  std::string error;
  ASSERT_TRUE(TakeTerminal(Options(milliseconds(1)), decoder, taken, error)) << error;
  EXPECT_FALSE(QuitRequested());
  raise(SIGTERM);
  EXPECT_TRUE(QuitRequested());
  EXPECT_EQ(QuitSignal(), SIGTERM);
  EXPECT_TRUE(TerminalTaken());
  EXPECT_NE(Now(), "");  // still raw
  EXPECT_FALSE(TakeResized());
  raise(SIGWINCH);
  EXPECT_TRUE(TakeResized());
  EXPECT_FALSE(TakeResized());
  GiveBackTerminal();
  EXPECT_EQ(Now(), "");
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);  // the handlers are given back too
}

// Every way out of a process that took the terminal gives it back; the parent looks at the
// pseudo-terminal afterwards.
struct WayOut {
  const char* name;
  void (*end)();
  std::function<bool(int)> status;  // how the process must have ended
};

void PrintTo(const WayOut& way, std::ostream* os) {
  *os << way.name;
}

void SecondSignal() {
  raise(SIGINT);
  raise(SIGINT);
  _exit(9);  // not reached
}
void SecondSignalOfAnotherKind() {
  raise(SIGHUP);
  raise(SIGTERM);
  _exit(9);
}
void Abort() {
  std::abort();
}
void ExitWithoutGivingBack() {
  std::exit(4);
}

class WaysOut : public PtyTest, public testing::WithParamInterface<WayOut> {};

TEST_P(WaysOut, GiveTheTerminalBack) {
  const WayOut& way = GetParam();
  const int slave = slave_;
  auto child = [slave, &way] {
    TakeOptions o;
    o.in_fd = slave;
    o.out_fd = slave;
    o.answer_wait = milliseconds(1);
    InputDecoder decoder;
    TakenTerminal taken;
    std::string error;
    if (!TakeTerminal(o, decoder, taken, error)) _exit(8);
    way.end();
  };
  GTEST_FLAG_SET(death_test_style, "fast");
  EXPECT_EXIT(child(), way.status, "");
  EXPECT_EQ(Now(), "");
  const std::string written = Drain(master_);
  const std::string leave = Leave(false);
  ASSERT_GE(written.size(), leave.size()) << Printable(written);
  EXPECT_EQ(Printable(written.substr(written.size() - leave.size())), Printable(leave));
}

const WayOut kWaysOut[] = {
    {"SecondSignal", SecondSignal, testing::KilledBySignal(SIGINT)},
    {"SecondSignalOfAnotherKind", SecondSignalOfAnotherKind, testing::KilledBySignal(SIGTERM)},
    {"Abort", Abort, testing::KilledBySignal(SIGABRT)},
    {"Exit", ExitWithoutGivingBack, testing::ExitedWithCode(4)},
};
INSTANTIATE_TEST_SUITE_P(Tty, WaysOut, testing::ValuesIn(kWaysOut),
                         [](const testing::TestParamInfo<WayOut>& info) {
                           return std::string(info.param.name);
                         });

// A door's connection: a socket, no termios, no ioctl size; the terminal is asked.
class SocketTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds_), 0); }
  void TearDown() override {
    GiveBackTerminal();
    close(fds_[0]);
    close(fds_[1]);
  }
  TakeOptions Options(Nanoseconds wait) const {
    TakeOptions o;
    o.in_fd = fds_[0];
    o.out_fd = fds_[0];
    o.answer_wait = wait;
    return o;
  }
  int fds_[2] = {-1, -1};
};

TEST_F(SocketTest, SizeFromTheCursorReport) {
  FakeTerminal terminal(fds_[1], FakeTerminal::Like([](auto& k) { k.typed_first = "q"; }));
  InputDecoder decoder;
  TakenTerminal taken;
  std::string error;
  ASSERT_TRUE(TakeTerminal(Options(milliseconds(2000)), decoder, taken, error)) << error;
  EXPECT_FALSE(taken.raw);
  EXPECT_EQ(taken.size, (TermSize{132, 50}));
  EXPECT_EQ(taken.size_from, TakenTerminal::SizeFrom::kAnswer);
  // The key typed while the answers were awaited is kept for the host; no answer leaks.
  std::vector<KeyEvent> events;
  decoder.Poll(SteadyNow(), events);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].usage, 0x14);
  GiveBackTerminal();
  const std::string expected = std::string(kEnterScreen) + std::string(kAskKittyFlags) +
                               std::string(kAskCursorAtEnd) + std::string(kAskDeviceAttributes) +
                               std::string(kLeaveStart) + std::string(kLeaveScreen);
  EXPECT_EQ(Printable(terminal.written()), Printable(expected));
}

TEST_F(SocketTest, AskSizeAlone) {
  FakeTerminal terminal(fds_[1], FakeTerminal::Like([](auto& k) { k.rows = 24, k.cols = 80; }));
  InputDecoder decoder;
  EXPECT_EQ(AskSize(fds_[0], fds_[0], decoder, milliseconds(2000)), (TermSize{80, 24}));
}

TEST_F(SocketTest, SettingBeforeAsking) {
  FakeTerminal terminal(fds_[1], FakeTerminal::Kind{});
  InputDecoder decoder;
  TakenTerminal taken;
  std::string error;
  TakeOptions o = Options(milliseconds(2000));
  o.size_setting = TermSize{120, 45};
  ASSERT_TRUE(TakeTerminal(o, decoder, taken, error)) << error;
  EXPECT_EQ(taken.size, (TermSize{120, 45}));
  EXPECT_EQ(taken.size_from, TakenTerminal::SizeFrom::kSetting);
  GiveBackTerminal();
  EXPECT_EQ(terminal.written().find("\x1b[6n"), std::string::npos);
}

TEST_F(SocketTest, SilentTerminalGetsTheDefaultSize) {
  FakeTerminal terminal(fds_[1], FakeTerminal::Like([](auto& k) { k.answers = false; }));
  InputDecoder decoder;
  TakenTerminal taken;
  std::string error;
  ASSERT_TRUE(TakeTerminal(Options(milliseconds(50)), decoder, taken, error)) << error;
  EXPECT_EQ(taken.size, (TermSize{80, 25}));
  EXPECT_EQ(taken.size_from, TakenTerminal::SizeFrom::kDefault);
  EXPECT_TRUE(taken.device_attributes.empty());
}

TEST(ReadInput, DataTimeoutAndEnd) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  std::uint8_t buffer[16];
  EXPECT_EQ(ReadInput(fds[0], buffer, milliseconds(1)), 0);
  ASSERT_EQ(write(fds[1], "abc", 3), 3);
  EXPECT_EQ(ReadInput(fds[0], buffer, milliseconds(1000)), 3);
  close(fds[1]);
  EXPECT_EQ(ReadInput(fds[0], buffer, milliseconds(1000)), -1);
  close(fds[0]);
}

}  // namespace
}  // namespace host::term
