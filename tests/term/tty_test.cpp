// Taking the terminal and giving it back, through a real pseudo-terminal (and a socket pair
// for a door's connection), with a fake terminal at the far end where answers are needed.
#include "host/term/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <new>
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

// Whatever the terminal (or an SSH caller resizing it) says, the size is one the picture can
// use: no side beyond kLargestSide cells, no cell beyond kLargestCell pixels.
TEST(WindowSize, ClampedToWhatThePictureCanUse) {
  const struct {
    winsize ws;
    TermSize size;
  } cases[] = {
      {{25, 80, 0, 0}, {80, 25, 0, 0}},
      {{32767, 32767, 0, 0}, {kLargestSide, kLargestSide, 0, 0}},
      {{3000, 8000, 0, 0}, {kLargestSide, kLargestSide, 0, 0}},
      {{1, 1, 65535, 65535}, {1, 1, kLargestCell, kLargestCell}},
      {{65535, 65535, 65535, 65535}, {kLargestSide, kLargestSide, 1, 1}},
      {{24, 80, 65535, 384}, {80, 24, kLargestCell, 16}},
      // Fewer pixels than cells: no cell size to go by.
      {{24, 80, 40, 384}, {80, 24, 0, 0}},
  };
  for (const auto& c : cases) {
    int master = -1;
    int slave = -1;
    winsize ws = c.ws;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &ws), 0) << std::strerror(errno);
    EXPECT_EQ(WindowSize(slave), c.size) << c.ws.ws_col << "x" << c.ws.ws_row << " cells, "
                                         << c.ws.ws_xpixel << "x" << c.ws.ws_ypixel << " pixels";
    close(master);
    close(slave);
  }
}

// The one clamp every size passes, and the cursor report read as a size.
TEST(SizeClamp, EverySizeWithinBounds) {
  const struct {
    TermSize in;
    TermSize out;
  } cases[] = {
      {{80, 25, 8, 16}, {80, 25, 8, 16}},
      {{0, 0, 0, 0}, {1, 1, 0, 0}},
      {{-5, 65535, 9, 0}, {1, kLargestSide, 0, 0}},
      {{65535, 3, 65535, 65535}, {kLargestSide, 3, kLargestCell, kLargestCell}},
      {{2147483647, -2147483647 - 1, -1, 20}, {kLargestSide, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ClampTermSize(c.in), c.out) << c.in.cols << "x" << c.in.rows;
  }
  EXPECT_EQ(SizeFromCursorReport(50, 132), (TermSize{132, 50}));
  EXPECT_EQ(SizeFromCursorReport(1000000, 1000000), (TermSize{kLargestSide, kLargestSide}));
  EXPECT_EQ(SizeFromCursorReport(0, 80), std::nullopt);
  EXPECT_EQ(SizeFromCursorReport(24, 0), std::nullopt);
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

// A signal someone else handles (a timer, a library) or ignores does not end the program: it
// stays theirs, and the terminal stays taken.
std::atomic<int> g_handled{0};
extern "C" void CountSignal(int) {
  ++g_handled;
}

TEST_F(PtyTest, SignalsHandledElsewhereStayTheirs) {
  struct sigaction handled {};
  handled.sa_handler = CountSignal;
  struct sigaction ignored {};
  ignored.sa_handler = SIG_IGN;
  struct sigaction before_usr1 {};
  struct sigaction before_usr2 {};
  ASSERT_EQ(sigaction(SIGUSR1, &handled, &before_usr1), 0);
  ASSERT_EQ(sigaction(SIGUSR2, &ignored, &before_usr2), 0);
  InputDecoder decoder;
  TakenTerminal taken;
  std::string error;
  ASSERT_TRUE(TakeTerminal(Options(milliseconds(1)), decoder, taken, error)) << error;
  g_handled = 0;
  raise(SIGUSR1);
  raise(SIGUSR2);
  EXPECT_EQ(g_handled, 1);
  EXPECT_TRUE(TerminalTaken());
  EXPECT_NE(Now(), "");  // still raw
  GiveBackTerminal();
  sigaction(SIGUSR1, &before_usr1, nullptr);
  sigaction(SIGUSR2, &before_usr2, nullptr);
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
// An allocation that fails and is not caught (operator new throws; nothing catches it).
void ThrowBadAlloc() {
  throw std::bad_alloc();
}
void AllocationFails() noexcept {
  ThrowBadAlloc();
}
// A signal that would end the program, sent to it.
template <int kSignal>
void Raise() {
  raise(kSignal);
  _exit(9);  // not reached
}
void RaiseRealTime() {
  raise(SIGRTMIN + 1);
  _exit(9);
}
#if defined(__x86_64__) || defined(__i386__)
// A breakpoint instruction, as GLib ends a program that cannot allocate: the signal comes from
// the processor, and returning from it goes on after the instruction.
void Breakpoint() {
  __asm__ volatile("int3");
  _exit(9);
}
#endif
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
    const rlimit no_core{0, 0};  // the signals that dump core leave none behind
    setrlimit(RLIMIT_CORE, &no_core);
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

// How a fault's signal ends the process: by that signal, or (where the sanitizer keeps a
// handler of its own, which the program's hands the signal back to) by its report's exit.
std::function<bool(int)> EndedByFault(int sig) {
#if defined(__SANITIZE_ADDRESS__)
  return [sig](int status) {
    return (WIFSIGNALED(status) && WTERMSIG(status) == sig) ||
           (WIFEXITED(status) && WEXITSTATUS(status) != 0);
  };
#else
  return testing::KilledBySignal(sig);
#endif
}

const WayOut kWaysOut[] = {
    {"SecondSignal", SecondSignal, testing::KilledBySignal(SIGINT)},
    {"SecondSignalOfAnotherKind", SecondSignalOfAnotherKind, testing::KilledBySignal(SIGTERM)},
    {"Abort", Abort, testing::KilledBySignal(SIGABRT)},
    {"AllocationFails", AllocationFails, testing::KilledBySignal(SIGABRT)},
    {"Trap", Raise<SIGTRAP>, testing::KilledBySignal(SIGTRAP)},
#if defined(__x86_64__) || defined(__i386__)
    {"Breakpoint", Breakpoint, testing::KilledBySignal(SIGTRAP)},
#endif
    {"Quit", Raise<SIGQUIT>, testing::KilledBySignal(SIGQUIT)},
    {"CpuLimit", Raise<SIGXCPU>, testing::KilledBySignal(SIGXCPU)},
    {"FileSizeLimit", Raise<SIGXFSZ>, testing::KilledBySignal(SIGXFSZ)},
    {"BadSystemCall", Raise<SIGSYS>, testing::KilledBySignal(SIGSYS)},
    {"Alarm", Raise<SIGALRM>, testing::KilledBySignal(SIGALRM)},
    {"User1", Raise<SIGUSR1>, testing::KilledBySignal(SIGUSR1)},
    {"User2", Raise<SIGUSR2>, testing::KilledBySignal(SIGUSR2)},
    {"VirtualAlarm", Raise<SIGVTALRM>, testing::KilledBySignal(SIGVTALRM)},
    {"Profiling", Raise<SIGPROF>, testing::KilledBySignal(SIGPROF)},
    {"Segfault", Raise<SIGSEGV>, EndedByFault(SIGSEGV)},
    {"BusError", Raise<SIGBUS>, EndedByFault(SIGBUS)},
    {"FloatingPoint", Raise<SIGFPE>, EndedByFault(SIGFPE)},
    {"IllegalInstruction", Raise<SIGILL>, testing::KilledBySignal(SIGILL)},
    {"RealTime", RaiseRealTime, testing::KilledBySignal(SIGRTMIN + 1)},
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

TEST_F(SocketTest, AnAbsurdCursorReportIsClamped) {
  FakeTerminal terminal(fds_[1],
                        FakeTerminal::Like([](auto& k) { k.rows = 999999, k.cols = 32767; }));
  InputDecoder decoder;
  EXPECT_EQ(AskSize(fds_[0], fds_[0], decoder, milliseconds(2000)),
            (TermSize{kLargestSide, kLargestSide}));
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

// A key whose bytes a read cut in two, its rest waiting in the input while the program was held
// up past the Escape wait, is that key; an ESC with nothing after it is still Escape; the end
// of the input is told.
TEST(PollInput, CompletesASequenceCutByARead) {
  const struct {
    const char* name;
    std::string rest;  // waiting in the input after the ESC was read
    int usage;
  } cases[] = {
      {"Up", "[A", 0x52},
      {"F5", "[15~", 0x3E},
      {"F1 (SS3)", "OP", 0x3A},
      {"lone ESC", "", 0x29},
  };
  for (const auto& c : cases) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    InputDecoder decoder;
    const std::uint8_t esc = 0x1B;
    decoder.Feed({&esc, 1}, Nanoseconds(0));
    if (!c.rest.empty()) {
      ASSERT_EQ(write(fds[1], c.rest.data(), c.rest.size()), static_cast<ssize_t>(c.rest.size()));
    }
    std::vector<KeyEvent> events;
    // 25 ms later: the Escape wait (10 ms) is long over.
    EXPECT_EQ(PollInput(fds[0], decoder, milliseconds(25), events),
              static_cast<std::ptrdiff_t>(c.rest.size()))
        << c.name;
    ASSERT_EQ(events.size(), 1u) << c.name;
    EXPECT_EQ(events[0].kind, KeyEvent::Kind::kDown) << c.name;
    EXPECT_EQ(events[0].usage, c.usage) << c.name;
    // An ESC whose wait is over and whose input has ended: Escape, and the end told.
    close(fds[1]);
    decoder.Feed({&esc, 1}, milliseconds(1000));
    events.clear();
    EXPECT_EQ(PollInput(fds[0], decoder, milliseconds(1100), events), -1) << c.name;
    ASSERT_FALSE(events.empty()) << c.name;
    EXPECT_EQ(events.back().usage, 0x29) << c.name;
    close(fds[0]);
  }
}

// When the terminal has gone, the program's lines go with it; when only a piped input ended,
// the output is still someone's.
TEST(FarEndGone, OnlyWhenTheCallerHasGone) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_FALSE(FarEndGone(pair[0], pair[0], false));
  // A caller that closed its side of the connection has gone, whichever way it is noticed.
  close(pair[1]);
  EXPECT_TRUE(FarEndGone(pair[0], pair[0], false));
  EXPECT_TRUE(FarEndGone(pair[0], pair[0], true));
  close(pair[0]);
  // A pipe's input ended, the output a terminal still there: not gone.
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int input[2];
  ASSERT_EQ(pipe(input), 0);
  close(input[1]);
  EXPECT_FALSE(FarEndGone(slave, input[0], true));
  // The pseudo-terminal's other side closed: gone.
  close(master);
  EXPECT_TRUE(FarEndGone(slave, input[0], false));
  close(slave);
  close(input[0]);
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
