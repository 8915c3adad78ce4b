// Taking the terminal and giving it back. The state lives here because signal handlers must
// reach it: the saved termios and descriptor flags and a ready-made byte string that undoes
// what was set, so that giving back is a write() and a tcsetattr(), safe inside a handler.
#include "host/term/tty.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/settings.h"
#include "host/steady_clock.h"
#include "host/term/telnet.h"

namespace host::term {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};
// Faults: the instruction runs again when the handler returns, and faults again.
constexpr int kFaults[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};
// Every other signal whose default action ends the process: a breakpoint (GLib's end when it
// cannot allocate), abort, Ctrl+\, a BBS's CPU or file-size limit, timers, the user signals.
// The real-time signals end it too and are added to these.
constexpr int kDeadlySignals[] = {
    SIGABRT,   SIGTRAP, SIGQUIT, SIGXCPU,   SIGXFSZ, SIGSYS, SIGALRM,
    SIGUSR1,   SIGUSR2, SIGIO,   SIGVTALRM, SIGPROF, SIGPWR,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kLeaveWaits = 10;  // tries of 100 ms each for a terminal that does not read

std::atomic<bool> g_taken{false};
int g_in_fd = STDIN_FILENO;
int g_out_fd = STDOUT_FILENO;
int g_in_flags = -1;
int g_out_flags = -1;
bool g_have_termios = false;
termios g_saved{};
char g_leave[64];
std::size_t g_leave_size = 0;

std::atomic<int> g_quit_signal{0};
std::atomic<int> g_resized{0};

struct SavedAction {
  bool installed = false;
  struct sigaction action {};
};
std::array<SavedAction, NSIG> g_actions{};
bool g_at_exit_registered = false;

static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "the flags are written and read in signal handlers");

// Writes all of `bytes`, waiting a little (up to kLeaveWaits times) for a terminal that does not
// read. Async-signal-safe.
bool WriteAll(int fd, std::string_view bytes) {
  int waits = 0;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waits++ < kLeaveWaits) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return true;
}

// Async-signal-safe: writes the leaving bytes (without ever blocking for long) and restores
// the termios and descriptor flags. Only the first call after taking does anything.
void RestoreNow() {
  if (!g_taken.exchange(false)) return;
  const int saved_errno = errno;
  if (g_out_flags >= 0) fcntl(g_out_fd, F_SETFL, g_out_flags | O_NONBLOCK);
  WriteAll(g_out_fd, std::string_view(g_leave, g_leave_size));
  if (g_out_flags >= 0) fcntl(g_out_fd, F_SETFL, g_out_flags);
  if (g_in_flags >= 0) fcntl(g_in_fd, F_SETFL, g_in_flags);
  if (g_have_termios) {
    // What was typed during the run stays with the run, as no key reached DOS either.
    tcflush(g_in_fd, TCIFLUSH);
    tcsetattr(g_in_fd, TCSANOW, &g_saved);
  }
  errno = saved_errno;
}

void SetLeave(bool pop_kitty) {
  // Signals are held off while the string changes under their handlers.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::size_t size = 0;
  auto add = [&size](std::string_view part) {
    std::memcpy(g_leave + size, part.data(), part.size());
    size += part.size();
  };
  add(kLeaveStart);
  if (pop_kitty) add(kPopKittyFlags);
  add(kLeaveScreen);
  g_leave_size = size;
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}
static_assert(kLeaveStart.size() + kPopKittyFlags.size() + kLeaveScreen.size() <= sizeof g_leave);

extern "C" void OnQuitSignal(int sig) {
  int none = 0;
  if (!g_quit_signal.compare_exchange_strong(none, sig)) {
    // Asked again: no more waiting for the program to reach its end.
    RestoreNow();
    signal(sig, SIG_DFL);
    raise(sig);  // delivered as the handler returns
  }
}

extern "C" void OnResize(int /*sig*/) {
  g_resized = 1;
}

bool IsFault(int sig) {
  for (int fault : kFaults) {
    if (sig == fault) return true;
  }
  return false;
}

extern "C" void OnFatalSignal(int sig, siginfo_t* info, void* /*context*/) {
  RestoreNow();
  sigaction(sig, &g_actions[static_cast<std::size_t>(sig)].action, nullptr);
  // A fault the processor raised simply happens again when this returns, and reaches the
  // earlier action (the default, as a rule) with its own details; any other signal is raised
  // again for it (held off until this returns), so that the exit status tells the truth.
  const bool recurs = IsFault(sig) && info != nullptr && info->si_code > 0;
  if (!recurs) raise(sig);
}

// Sets `action` (every signal held off while it runs; calls restarted) for `sig`, keeping the
// earlier action to give back.
void Replace(int sig, struct sigaction action) {
  sigfillset(&action.sa_mask);
  action.sa_flags |= SA_RESTART;
  SavedAction& saved = g_actions[static_cast<std::size_t>(sig)];
  sigaction(sig, &action, &saved.action);
  saved.installed = true;
}

void Install(int sig, void (*handler)(int), bool keep_ignored) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  // A signal ignored by whoever started us (nohup, a background job) stays ignored.
  if (keep_ignored && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  Replace(sig, action);
}

// `only_default`: only where the signal would end the program as things stand; one that is
// ignored, or handled by someone else (a timer, a library), is left as it is.
void InstallFatal(int sig, bool only_default) {
  struct sigaction old {};
  sigaction(sig, nullptr, &old);
  if (only_default && ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL)) return;
  struct sigaction action {};
  action.sa_sigaction = OnFatalSignal;
  action.sa_flags = SA_SIGINFO;
  Replace(sig, action);
}

void InstallHandlers() {
  for (int sig : kQuitSignals) Install(sig, OnQuitSignal, true);
  Install(SIGWINCH, OnResize, false);
  // A reader that went away (a closed door socket) is an error to see, not a silent death.
  Install(SIGPIPE, SIG_IGN, false);
  for (int sig : kFaults) InstallFatal(sig, false);
  for (int sig : kDeadlySignals) InstallFatal(sig, true);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) InstallFatal(sig, true);
}

void RemoveHandlers() {
  for (std::size_t sig = 0; sig < g_actions.size(); ++sig) {
    if (!g_actions[sig].installed) continue;
    sigaction(static_cast<int>(sig), &g_actions[sig].action, nullptr);
    g_actions[sig].installed = false;
  }
}

struct Answers {
  std::optional<int> kitty_flags;
  std::optional<TermSize> cursor_size;
  std::optional<std::vector<int>> attributes;
};

// Writes a question that ends with the device-attributes query and gathers the answers until
// that one comes (every terminal answers it), the input ends or `wait` is over.
Answers Ask(int in_fd, int out_fd, std::string_view question, InputDecoder& decoder,
            Nanoseconds wait, Telnet* telnet = nullptr) {
  Answers answers;
  if (!WriteAll(out_fd, question)) return answers;
  std::string data;
  const Nanoseconds end = SteadyNow() + wait;
  std::array<std::uint8_t, 256> buffer{};
  while (!answers.attributes) {
    const Nanoseconds now = SteadyNow();
    if (now >= end) break;
    const std::ptrdiff_t n = ReadInput(in_fd, buffer, end - now);
    if (n < 0) break;
    std::span<const std::uint8_t> bytes(buffer.data(), static_cast<std::size_t>(n));
    if (telnet != nullptr && n > 0) {
      data.clear();
      telnet->Receive(bytes, data);
      WriteAll(out_fd, telnet->TakeReplies());
      bytes = std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    }
    if (!bytes.empty()) decoder.Feed(bytes, SteadyNow());
    for (TerminalAnswer& a : decoder.TakeAnswers()) {
      switch (a.kind) {
        case TerminalAnswer::Kind::kKittyFlags:
          answers.kitty_flags = a.values.at(0);
          break;
        case TerminalAnswer::Kind::kCursorPosition:
          if (const auto size = SizeFromCursorReport(a.values.at(0), a.values.at(1))) {
            answers.cursor_size = size;
          }
          break;
        case TerminalAnswer::Kind::kDeviceAttributes:
          answers.attributes = std::move(a.values);
          break;
      }
    }
  }
  return answers;
}

}  // namespace

std::optional<TermSize> WindowSize(int fd) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return std::nullopt;
  TermSize size{ws.ws_col, ws.ws_row};
  if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
    size.cell_width = ws.ws_xpixel / ws.ws_col;
    size.cell_height = ws.ws_ypixel / ws.ws_row;
  }
  return ClampTermSize(size);
}

std::ptrdiff_t ReadInput(int fd, std::span<std::uint8_t> buffer, Nanoseconds timeout) {
  if (buffer.empty()) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(std::max(timeout, Nanoseconds(0)));
  pollfd p{fd, POLLIN, 0};
  const int ready = poll(&p, 1, static_cast<int>(std::min<long long>(ms.count(), INT_MAX)));
  if (ready < 0) return errno == EINTR ? 0 : -1;
  if (ready == 0) return 0;
  if ((p.revents & POLLIN) == 0) return -1;  // hung up, or not something to read
  const ssize_t n = read(fd, buffer.data(), buffer.size());
  if (n > 0) return n;
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
  return -1;
}

std::ptrdiff_t ReadInput(std::span<std::uint8_t> buffer, Nanoseconds timeout) {
  return ReadInput(g_in_fd, buffer, timeout);
}

std::ptrdiff_t PollInput(int fd, InputDecoder& decoder, Nanoseconds now,
                         std::vector<KeyEvent>& out) {
  std::ptrdiff_t n = 0;
  if (decoder.SequenceDue(now)) {
    std::array<std::uint8_t, 256> buffer{};
    n = ReadInput(fd, buffer, Nanoseconds(0));
    if (n > 0) decoder.Feed(std::span(buffer.data(), static_cast<std::size_t>(n)), now);
  }
  decoder.Poll(now, out);
  return n;
}

namespace {

bool SameFile(int a, int b) {
  struct stat sa {};
  struct stat sb {};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

bool FarEndGone(int fd, int in_fd, bool input_ended) {
  pollfd p{fd, POLLOUT, 0};
  if (poll(&p, 1, 0) < 0 || (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return true;
  return input_ended && SameFile(fd, in_fd);
}

void DropOutputTo(int fd) {
  for (const int standard : {STDOUT_FILENO, STDERR_FILENO}) {
    if (!SameFile(fd, standard)) continue;
    if (standard == STDOUT_FILENO) std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) continue;
    dup2(null, standard);
    close(null);
  }
}

std::optional<TermSize> AskSize(int in_fd, int out_fd, InputDecoder& decoder, Nanoseconds wait) {
  std::string question(kAskCursorAtEnd);
  question += kAskDeviceAttributes;
  return Ask(in_fd, out_fd, question, decoder, wait).cursor_size;
}

bool TakeTerminal(const TakeOptions& options, InputDecoder& decoder, TakenTerminal& taken,
                  std::string& error) {
  if (g_taken.load()) {
    error = "the terminal is already taken";
    return false;
  }
  taken = TakenTerminal{};
  g_in_fd = options.in_fd;
  g_out_fd = options.out_fd;
  g_out_flags = fcntl(options.out_fd, F_GETFL);
  if (g_out_flags < 0) {
    error = std::string("cannot use the terminal's output: ") + std::strerror(errno);
    return false;
  }
  g_in_flags = fcntl(options.in_fd, F_GETFL);
  g_have_termios = tcgetattr(options.in_fd, &g_saved) == 0;
  SetLeave(false);
  g_quit_signal = 0;
  g_resized = 0;
  InstallHandlers();
  if (!g_at_exit_registered) {
    // The last resort: a path that calls exit() without giving the terminal back.
    std::atexit([] { GiveBackTerminal(); });
    g_at_exit_registered = true;
  }
  g_taken = true;  // from here on every way out gives the terminal back

  if (g_have_termios) {
    termios raw = g_saved;
    cfmakeraw(&raw);
    taken.raw = tcsetattr(options.in_fd, TCSANOW, &raw) == 0;
  }
  std::string enter;
  if (options.telnet != nullptr) {
    options.telnet->Open();
    enter = options.telnet->TakeReplies();
  }
  enter += kEnterScreen;
  if (!WriteAll(options.out_fd, enter)) {
    error = std::string("cannot write to the terminal: ") + std::strerror(errno);
    GiveBackTerminal();
    return false;
  }

  // The size: the terminal's own word, then the setting, then the terminal's answer.
  bool ask_size = false;
  if (const auto window = WindowSize(options.out_fd)) {
    taken.size = *window;
    taken.size_from = TakenTerminal::SizeFrom::kWindow;
  } else if (options.size_setting) {
    taken.size = ClampTermSize(*options.size_setting);
    taken.size_from = TakenTerminal::SizeFrom::kSetting;
  } else {
    ask_size = true;
  }
  std::string question;
  if (options.ask_kitty) question += kAskKittyFlags;
  if (ask_size) question += kAskCursorAtEnd;
  question += kAskDeviceAttributes;
  Answers answers =
      Ask(options.in_fd, options.out_fd, question, decoder, options.answer_wait, options.telnet);
  if (answers.attributes) taken.device_attributes = std::move(*answers.attributes);
  if (ask_size && answers.cursor_size) {
    taken.size = *answers.cursor_size;
    taken.size_from = TakenTerminal::SizeFrom::kAnswer;
  }

  if (options.ask_kitty && answers.kitty_flags) {
    // Spoken: push disambiguation and event types, and read back what is in force.
    SetLeave(true);
    std::string push(kPushKittyFlags);
    push += kAskKittyFlags;
    push += kAskDeviceAttributes;
    const Answers after =
        Ask(options.in_fd, options.out_fd, push, decoder, options.answer_wait, options.telnet);
    taken.kitty_flags = after.kitty_flags.value_or(*answers.kitty_flags);
    decoder.SetKittyProtocol((taken.kitty_flags & 3) == 3);
  }
  return true;
}

void GiveBackTerminal() {
  RestoreNow();
  RemoveHandlers();
}

bool TerminalTaken() {
  return g_taken.load();
}
int InputFd() {
  return g_in_fd;
}
int OutputFd() {
  return g_out_fd;
}

bool QuitRequested() {
  return g_quit_signal != 0;
}
int QuitSignal() {
  return g_quit_signal.load();
}

bool TakeResized() {
  return g_resized.exchange(0) != 0;
}

}  // namespace host::term
