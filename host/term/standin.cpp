// Temporary stand-ins, see standin.h.
#include "host/term/standin.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "host/scancodes.h"

namespace host {

Frontend::Frontend(std::unique_ptr<Backend> backend, FrontendOptions options)
    : backend_(std::move(backend)), options_(options), pacer_(options.pace_hz) {}

void Frontend::ModeSet(std::uint8_t mode) {
  // The backend shows its display only while the mode is platform::kMode13h; any other mode hides
  // it.
  backend_->ShowDisplay(mode == platform::kMode13h);
}

void Frontend::Poll() {
  const Nanoseconds now = backend_->Now();
  // Every pending event is handled with the same now before keys_.Tick runs, and a quit action
  // tells the backend; the bytes the key state yields then go to the platform's keyboard queue.
  while (auto event = backend_->PollEvent()) {
    if (keys_.Handle(*event, now) == HostAction::kQuit) backend_->Quitting();
  }
  keys_.Tick(now);
  for (std::uint8_t byte : keys_.TakeBytes()) platform::QueueKeyboardByte(byte);
}

void Frontend::FrameWritten() {
  const Nanoseconds due = pacer_.Ready(backend_->Now());
  Poll();
  while (!keys_.quitting()) {
    platform::DeliverKeyboardBytes();
    const Nanoseconds now = backend_->Now();
    if (now >= due) break;
    // Sleeps in slices of at most 50 ms, so keys keep being polled and delivered while the frame
    // waits for its due time.
    backend_->SleepUntil(std::min(due, now + std::chrono::milliseconds(50)));
    Poll();
  }
  // A quit seen while waiting drops this frame without presenting it.
  if (keys_.quitting()) return;
  const Frame frame{platform::DisplayMemory(), &platform::Dac(), platform::FramesWritten()};
  if (backend_->Present(frame) == Presented::kSkipped) ++skipped_;
  pacer_.Shown(backend_->Now());
  Poll();
}

void Frontend::ProgramEnded(int exit_code) {
  backend_->Ended(exit_code);
  if (options_.stats) {
    // pacer_.Shown runs after skipped presents too, so skipped_ is subtracted from its count.
    std::fprintf(stderr, "%s: frames shown %llu, skipped %llu\n", options_.name,
                 static_cast<unsigned long long>(pacer_.shown() - skipped_),
                 static_cast<unsigned long long>(skipped_));
  }
}

}  // namespace host

namespace host::term {
namespace {

termios saved{};
bool entered = false;
int tty_in = 0;
int tty_out = 1;
std::atomic<bool> resized{false};
// Set only from OnSignal and cleared by TakeResized and TakeQuitSignal, so several signals before
// one take are reported once.
std::atomic<bool> quit_signal{false};

void OnSignal(int number) {
  if (number == SIGWINCH) {
    resized = true;
  } else {
    quit_signal = true;
  }
}

void Restore() {
  LeaveTty();
}

}  // namespace

bool EnterTty(int in_fd, int out_fd) {
  tty_in = in_fd;
  tty_out = out_fd;
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGWINCH}) sigaction(s, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  if (isatty(in_fd) && tcgetattr(in_fd, &saved) == 0) {
    termios raw = saved;
    cfmakeraw(&raw);
    tcsetattr(in_fd, TCSANOW, &raw);
  }
  static bool registered = false;
  // Registered once however often EnterTty runs; the entered flag makes the exit-time call do
  // nothing after an explicit LeaveTty.
  if (!registered) std::atexit(Restore);
  registered = true;
  const char enter[] = "\x1b[?1049h\x1b[?25l";
  if (write(out_fd, enter, sizeof enter - 1) < 0) return false;
  entered = true;
  return true;
}

void LeaveTty() {
  if (!entered) return;
  entered = false;
  const char leave[] = "\x1b[0m\x1b[?25h\x1b[?1049l";
  [[maybe_unused]] const auto n = write(tty_out, leave, sizeof leave - 1);
  if (isatty(tty_in)) tcsetattr(tty_in, TCSADRAIN, &saved);
}

TtySize QueryTtySize() {
  TtySize size;
  if (const char* forced = std::getenv("ZORVEX_TERM_SIZE")) {
    int c = 0;
    int r = 0;
    // An override such as "100x40" gives 100 columns and 40 rows and no cell size; a malformed or
    // non-positive one falls through to the terminal's own report.
    if (std::sscanf(forced, "%dx%d", &c, &r) == 2 && c > 0 && r > 0) {
      size.columns = c;
      size.rows = r;
      return size;
    }
  }
  winsize ws{};
  if (ioctl(tty_out, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
    size.columns = ws.ws_col;
    size.rows = ws.ws_row;
    if (ws.ws_xpixel > 0 && ws.ws_ypixel > 0) {
      // The cell size is the window's pixels over its cells: for example, 1280 pixels across 160
      // columns gives 8.
      size.cell_width = ws.ws_xpixel / ws.ws_col;
      size.cell_height = ws.ws_ypixel / ws.ws_row;
    }
  }
  return size;
}

bool TakeResized() {
  return resized.exchange(false);
}
bool TakeQuitSignal() {
  return quit_signal.exchange(false);
}

void InputDecoder::Feed(const std::uint8_t* bytes, std::size_t count, Nanoseconds now) {
  for (std::size_t i = 0; i < count; ++i) {
    if (bytes[i] == 0x03) events_.push_back(KeyEvent{KeyEvent::Kind::kQuit});
    if (bytes[i] != 0x1b) continue;
    // For ESC [ A, i moves to 'A', the first byte in 0x40..0x7e, and the for loop's ++i steps past
    // it; a sequence cut off at the buffer's end skips to that end.
    if (i + 1 < count && (bytes[i + 1] == '[' || bytes[i + 1] == 'O')) {
      // An escape sequence: skip it whole.
      i += 2;
      while (i < count && (bytes[i] < 0x40 || bytes[i] > 0x7e)) ++i;
      continue;
    }
    KeyEvent e{KeyEvent::Kind::kDown, kUsageEscape};
    // A second bare ESC before the release counts as a repeat.
    e.repeat = escape_down_;
    events_.push_back(e);
    escape_down_ = true;
    escape_seen_ = now;
  }
}

void InputDecoder::Tick(Nanoseconds now) {
  // Terminals send nothing on release: the key is up once its repeats stop coming.
  if (escape_down_ && now - escape_seen_ > std::chrono::milliseconds(600)) {
    escape_down_ = false;
    events_.push_back(KeyEvent{KeyEvent::Kind::kUp, kUsageEscape});
  }
}

std::optional<KeyEvent> InputDecoder::Next() {
  if (events_.empty()) return std::nullopt;
  const KeyEvent e = events_.front();
  events_.erase(events_.begin());
  return e;
}

std::optional<Nanoseconds> InputDecoder::NextDeadline() const {
  if (!escape_down_) return std::nullopt;
  // This is one millisecond past Tick's 600 ms, so a wake at this deadline makes Tick's strict
  // comparison true and releases the key.
  return escape_seen_ + std::chrono::milliseconds(601);
}

}  // namespace host::term
