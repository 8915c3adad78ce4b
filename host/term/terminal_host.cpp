// The VGA monitor and keyboard of the stand-in PC, played by a terminal: frames become the
// bytes that change what the terminal shows, sent without ever holding up the VGA's clock;
// the terminal's bytes become key events.
#include "host/term/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/frontend.h"
#include "host/std_streams.h"
#include "host/term/input.h"
#include "host/term/layout.h"
#include "host/term/link.h"
#include "host/term/modes.h"
#include "host/term/painter.h"
#include "host/term/tty.h"

extern char** environ;

namespace host {
namespace {

using term::Link;
using term::Mode;
using term::Painter;

// The device attributes' code for sixel graphics.
constexpr int kSixelAttribute = 4;
// How long the last frame may take to go out before the terminal is given back.
constexpr Nanoseconds kDrainTime = std::chrono::seconds(2);
// Synchronized update: the terminal shows the frame whole, not half drawn.
constexpr std::string_view kBeginUpdate = "\x1b[?2026h";
constexpr std::string_view kEndUpdate = "\x1b[?2026l";

class TerminalBackend : public Backend {
 public:
  TerminalBackend(const HostSettings& settings, std::optional<Mode> forced, Mode detected,
                  std::optional<term::TermSize> size_setting)
      : settings_(settings),
        forced_(forced),
        mode_(forced.value_or(detected)),
        size_setting_(size_setting) {}

  ~TerminalBackend() override { GiveBack(); }

  Nanoseconds Now() override { return SteadyNow(); }

  void SleepUntil(Nanoseconds when) override {
    const Nanoseconds now = Now();
    Nanoseconds wake = when;
    if (const auto deadline = input_.NextDeadline()) wake = std::min(wake, *deadline);
    if (link_) {
      if (const auto tokens = link_->NextTokens()) wake = std::min(wake, *tokens);
    }
    pollfd fds[2] = {{term::TerminalTaken() ? term::InputFd() : -1, POLLIN, 0}, {-1, POLLOUT, 0}};
    if (link_ && link_->wants_writable()) fds[1].fd = link_->fd();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(wake - now).count();
    const int ready = poll(fds, 2, static_cast<int>(std::clamp<std::int64_t>(ms, 0, 1000)));
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) ReadInput();
    Pump();
  }

  std::optional<KeyEvent> PollEvent() override {
    if (term::QuitRequested() && !quit_told_) {
      quit_told_ = true;
      return KeyEvent{KeyEvent::Kind::kQuit};
    }
    if (lost_ && !lost_told_) {
      lost_told_ = true;
      return KeyEvent{KeyEvent::Kind::kQuit};
    }
    // Read into room kept from poll to poll: a poll allocates nothing.
    if (next_event_ == events_.size()) {
      events_.clear();
      next_event_ = 0;
      const int fd = term::TerminalTaken() ? term::InputFd() : -1;
      if (term::PollInput(fd, input_, Now(), events_) < 0) InputEnded();
    }
    if (next_event_ == events_.size()) return std::nullopt;
    return events_[next_event_++];
  }

  bool OpenDisplay() override {
    if (opened_) return open_;
    opened_ = true;
    term::TakeOptions options;
    options.size_setting = size_setting_;
    std::string error;
    if (!term::TakeTerminal(options, input_, taken_, error)) {
      refusal_ = error;
      return false;
    }
    open_ = true;
    // The program's own lines wait until the terminal is given back, as after a DOS program
    // its lines stand on the text screen.
    holding_output_ = true;
    // A terminal that says it draws sixels does, whatever its name.
    const auto& attributes = taken_.device_attributes;
    if (!forced_ && !IsPixelMode(mode_) &&
        std::find(attributes.begin(), attributes.end(), kSixelAttribute) != attributes.end()) {
      mode_ = Mode::kSixel;
    }
    link_ = std::make_unique<Link>(term::OutputFd(), settings_.baud);
    size_ = taken_.size;
    LayOut();
    return true;
  }

  void ShowDisplay(bool on) override {
    if (on) {
      painter_.Invalidate();
    } else {
      GiveBack();
    }
  }

  Presented Present(const Frame& frame) override {
    if (!link_ || lost_) return Presented::kSkipped;
    if (term::TakeResized()) {
      if (!size_setting_) {
        if (const auto size = term::WindowSize(term::OutputFd())) size_ = *size;
      }
      LayOut();
    }
    Pump();
    // The line has not taken the last frame yet: this one is skipped; the next that finds
    // the line free carries every change since.
    if (!link_->Idle()) return Presented::kSkipped;
    const double cpu = ProcessCpuSeconds();
    frame_bytes_.assign(kBeginUpdate);
    painter_.Paint(frame.pixels, *frame.dac, frame_bytes_);
    ++presented_;
    paint_cpu_ += ProcessCpuSeconds() - cpu;
    if (frame_bytes_.size() == kBeginUpdate.size()) return Presented::kShown;
    frame_bytes_ += kEndUpdate;
    link_->Send(frame_bytes_, Now());
    CheckLink();
    return Presented::kShown;
  }

  void Ended(int exit_code) override {
    GiveBack();
    if (exit_code != 0 && opened_ && !open_) {
      std::fprintf(stderr, "zorvex: cannot play in this terminal: %s\n", refusal_.c_str());
    }
    if (settings_.stats) {
      std::fprintf(stderr, "terminal: bytes written %llu, frames drawn %llu\n",
                   static_cast<unsigned long long>(written_),
                   static_cast<unsigned long long>(presented_));
      std::fprintf(stderr, "terminal: drawing CPU %.3f ms per frame drawn, process CPU %.3f s\n",
                   presented_ > 0 ? paint_cpu_ * 1e3 / static_cast<double>(presented_) : 0.0,
                   ProcessCpuSeconds());
    }
  }

  void WriteOutput(std::string_view text) override {
    if (holding_output_) {
      held_output_.append(text);
    } else {
      Print(text);
    }
  }

  std::string Describe() const override {
    const term::CellRect& p = painter_.picture();
    char text[160];
    std::snprintf(text, sizeof text, "mode %s, %dx%d cells, picture %dx%d at %d,%d",
                  std::string(term::ModeName(mode_)).c_str(), size_.cols, size_.rows, p.columns,
                  p.rows, p.x, p.y);
    return text;
  }

 private:
  void LayOut() {
    const term::CellPixels cell{size_.cell_width, size_.cell_height};
    // An image that reaches the last row could scroll the screen: sixels keep off it.
    const int rows = mode_ == Mode::kSixel && size_.rows > 1 ? size_.rows - 1 : size_.rows;
    painter_.Configure(
        mode_,
        term::LayoutPicture(size_.cols, rows, cell, term::LargestPicture(IsPixelMode(mode_), cell)),
        cell);
  }

  void ReadInput() {
    std::uint8_t buffer[256];
    const std::ptrdiff_t n = term::ReadInput(buffer, Nanoseconds(0));
    if (n > 0) {
      input_.Feed(std::span<const std::uint8_t>(buffer, static_cast<std::size_t>(n)), Now());
    } else if (n < 0) {
      InputEnded();
    }
  }

  // The other end hung up (a door's caller, a closed pipe): the run ends.
  void InputEnded() {
    input_ended_ = true;
    Lose("the terminal's input has ended");
  }

  void Pump() {
    if (!link_) return;
    link_->Pump(Now());
    CheckLink();
  }

  void CheckLink() {
    if (link_->gone()) {
      Lose(std::string("cannot write to the terminal: ") + std::strerror(link_->error()));
    }
  }

  // The picture cannot reach anyone any more: the run ends by the intro's own path.
  void Lose(const std::string& why) {
    if (lost_) return;
    lost_ = true;
    std::fprintf(stderr, "zorvex: %s; the intro ends as if Escape were held\n", why.c_str());
  }

  // The program's output on the terminal's line: every byte of it passes here.
  void Print(std::string_view text) { WriteStandardOutput(text); }

  // The terminal as it was, then the program's lines on its normal screen.
  void GiveBack() {
    bool gone = false;
    if (link_) {
      if (!lost_) link_->Drain(Now() + kDrainTime);
      written_ = link_->bytes_written();
      gone = link_->gone();
      link_.reset();
    }
    // A terminal that went away takes the program's lines with it: the run still ends as
    // after Escape, with nothing left to report.
    gone = open_ && term::TerminalTaken() &&
           (gone || term::FarEndGone(term::OutputFd(), term::InputFd(), input_ended_));
    term::GiveBackTerminal();
    if (gone) term::DropOutputTo(term::OutputFd());
    if (holding_output_) {
      holding_output_ = false;
      if (!held_output_.empty()) Print(held_output_);
      held_output_.clear();
    }
  }

  HostSettings settings_;
  std::optional<Mode> forced_;
  Mode mode_;
  std::optional<term::TermSize> size_setting_;
  bool opened_ = false;
  bool open_ = false;
  bool lost_ = false;
  bool input_ended_ = false;
  bool lost_told_ = false;
  bool quit_told_ = false;
  std::string refusal_;
  bool holding_output_ = false;
  std::string held_output_;  // the program's output while the picture has the terminal
  term::TakenTerminal taken_;
  term::TermSize size_;
  term::InputDecoder input_;
  std::vector<KeyEvent> events_;  // due, given out from next_event_ on
  std::size_t next_event_ = 0;
  std::unique_ptr<Link> link_;
  Painter painter_;
  std::string frame_bytes_;
  std::uint64_t presented_ = 0;
  std::uint64_t written_ = 0;
  double paint_cpu_ = 0;
};

}  // namespace

std::unique_ptr<Host> MakeTerminalHost(const HostSettings& settings, std::string& error) {
  std::optional<Mode> forced;
  if (!settings.term_mode.empty()) {
    forced = term::ParseMode(settings.term_mode);
    if (!forced) {
      error = "ZORVEX_TERM=\"" + settings.term_mode + "\": not a terminal mode";
      return nullptr;
    }
  }
  const term::SizeSetting size = term::ReadSizeSetting();
  if (!size.error.empty()) {
    error = size.error;
    return nullptr;
  }
  return std::make_unique<Frontend>(
      std::make_unique<TerminalBackend>(settings, forced, term::DetectMode(environ), size.size),
      FrontendOptionsFor("terminal", settings));
}

}  // namespace host
