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
#include "host/picture_loss.h"
#include "host/std_streams.h"
#include "host/steady_clock.h"
#include "host/term/input.h"
#include "host/term/layout.h"
#include "host/term/link.h"
#include "host/term/modes.h"
#include "host/term/painter.h"
#include "host/term/raw_line.h"
#include "host/term/telnet.h"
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
  TerminalBackend(const HostSettings& settings, const TerminalLine& line,
                  std::optional<Mode> forced, Mode detected,
                  std::optional<term::TermSize> size_setting, std::unique_ptr<term::Telnet> telnet)
      : settings_(settings),
        line_(line),
        forced_(forced),
        mode_(forced.value_or(detected)),
        size_setting_(size_setting),
        telnet_(std::move(telnet)) {}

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
    if (auto quit = loss_.TakeQuit()) return quit;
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
    options.ask_kitty = line_.ask_kitty;
    options.telnet = telnet_.get();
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
    if (!forced_ && !line_.default_mode && !term::IsPixelMode(mode_) &&
        std::find(attributes.begin(), attributes.end(), kSixelAttribute) != attributes.end()) {
      mode_ = Mode::kSixel;
    }
    link_ = std::make_unique<Link>(term::OutputFd(), settings_.baud);
    size_ = taken_.size;
    TakeTelnetSize();
    TakeTelnetType();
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
    if (!link_ || loss_.lost()) return Presented::kSkipped;
    if (term::TakeResized()) {
      if (!size_setting_) {
        if (const auto size = term::WindowSize(term::OutputFd())) size_ = *size;
      }
      LayOut();
    }
    // Either may come at any time, the client's answers being its own business.
    const bool sized = TakeTelnetSize();
    if (TakeTelnetType() || sized) LayOut();
    Pump();
    // The line has not taken the last frame yet: this one is skipped; the next that finds
    // the line free carries every change since.
    if (!link_->Idle()) {
      painter_.Observe(frame.pixels);
      return Presented::kSkipped;
    }
    const double cpu = ProcessCpuSeconds();
    frame_bytes_.assign(kBeginUpdate);
    painter_.Paint(frame.pixels, *frame.dac, frame_bytes_);
    ++presented_;
    paint_cpu_ += ProcessCpuSeconds() - cpu;
    if (frame_bytes_.size() == kBeginUpdate.size()) return Presented::kShown;
    frame_bytes_ += kEndUpdate;
    if (telnet_) {
      wire_.clear();
      telnet_->Encode(frame_bytes_, wire_);
      link_->Send(wire_, Now());
    } else {
      link_->Send(frame_bytes_, Now());
    }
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
                  std::string(TermModeName(mode_)).c_str(), size_.cols, size_.rows, p.columns,
                  p.rows, p.x, p.y);
    return text;
  }

 private:
  void LayOut() {
    const term::CellPixels cell{size_.cell_width, size_.cell_height};
    // An image that reaches the last row could scroll the screen: sixels keep off it.
    const int rows = mode_ == Mode::kSixel && size_.rows > 1 ? size_.rows - 1 : size_.rows;
    const Aspect aspect = settings_.square_pixels ? Aspect::kSquare : Aspect::k4x3;
    const term::PictureLimit limit = term::LargestPicture(term::IsPixelMode(mode_), cell);
    // A BBS door's terminal shows a DOS text screen, whatever cell size it reports.
    const term::CellPixels shape = mode_ == Mode::kCp437 ? term::kDosTextCell : cell;
    painter_.Configure(mode_, term::LayoutPicture(size_.cols, rows, shape, limit, aspect), cell,
                       aspect);
  }

  // The size a telnet client reported, where no setting fixes it: true when it changed.
  bool TakeTelnetSize() {
    if (!telnet_) return false;
    const auto naws = telnet_->TakeWindowSize();
    if (!naws || size_setting_) return false;
    // The cell's pixels stay as the terminal said them; the cells go through the one clamp.
    const term::TermSize size =
        term::ClampTermSize({naws->cols, naws->rows, size_.cell_width, size_.cell_height});
    if (size == size_) return false;
    size_ = size;
    return true;
  }

  // The mode for the terminal type a telnet client named, unless ZORVEX_TERM fixes it: true
  // when it changed.
  bool TakeTelnetType() {
    if (!telnet_) return false;
    const auto type = telnet_->TakeTerminalType();
    if (!type || forced_) return false;
    const Mode mode = term::ModeForTerminalType(*type);
    if (mode == mode_) return false;
    mode_ = mode;
    return true;
  }

  void ReadInput() {
    std::uint8_t buffer[256];
    const std::ptrdiff_t n = term::ReadInput(buffer, Nanoseconds(0));
    if (n > 0) {
      std::span<const std::uint8_t> bytes(buffer, static_cast<std::size_t>(n));
      if (telnet_) {
        // The protocol's bytes never reach the key decoder; its answers go out on the line
        // when it is free (between frames), so a reader who stops cannot make them pile up.
        telnet_data_.clear();
        telnet_->Receive(bytes, telnet_data_);
        bytes = std::span(reinterpret_cast<const std::uint8_t*>(telnet_data_.data()),
                          telnet_data_.size());
        SendReplies();
      }
      if (!bytes.empty()) input_.Feed(bytes, Now());
    } else if (n < 0) {
      InputEnded();
    }
  }

  // The other end hung up (a door's caller, a closed pipe): the run ends.
  void InputEnded() {
    input_ended_ = true;
    loss_.Lose("the terminal's input has ended");
  }

  void Pump() {
    if (!link_) return;
    link_->Pump(Now());
    SendReplies();
    CheckLink();
  }

  void SendReplies() {
    if (!telnet_ || !link_ || !link_->Idle() || loss_.lost()) return;
    const std::string replies = telnet_->TakeReplies();
    if (!replies.empty()) link_->Send(replies, Now());
  }

  void CheckLink() {
    if (link_->gone()) {
      loss_.Lose(std::string("cannot write to the terminal: ") + std::strerror(link_->error()));
    }
  }

  // The program's output on the terminal's line: every byte of it passes here.
  void Print(std::string_view text) { WriteStandardOutput(text); }

  // The terminal as it was, then the program's lines on its normal screen.
  void GiveBack() {
    bool gone = false;
    if (link_) {
      if (!loss_.lost()) link_->Drain(Now() + kDrainTime);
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
  TerminalLine line_;
  std::optional<Mode> forced_;
  Mode mode_;
  std::optional<term::TermSize> size_setting_;
  bool opened_ = false;
  bool open_ = false;
  PictureLoss loss_;  // the terminal cannot be reached any more
  bool input_ended_ = false;
  bool quit_told_ = false;
  std::string refusal_;
  bool holding_output_ = false;
  std::string held_output_;  // the program's output while the picture has the terminal
  term::TakenTerminal taken_;
  term::TermSize size_;
  term::InputDecoder input_;
  std::vector<KeyEvent> events_;  // due, given out from next_event_ on
  std::size_t next_event_ = 0;
  std::unique_ptr<term::Telnet> telnet_;
  std::string telnet_data_;
  std::string wire_;
  std::unique_ptr<Link> link_;
  Painter painter_;
  std::string frame_bytes_;
  std::uint64_t presented_ = 0;
  std::uint64_t written_ = 0;
  double paint_cpu_ = 0;
};

}  // namespace

std::unique_ptr<Host> MakeTerminalHost(const HostSettings& settings, std::string& error) {
  return MakeTerminalHost(settings, TerminalLine{}, error);
}

std::unique_ptr<Host> MakeTerminalHost(const HostSettings& settings, const TerminalLine& line,
                                       std::string& /*error*/) {
  std::optional<term::TermSize> size;
  if (settings.term_size) {
    size = term::ClampTermSize(term::TermSize{settings.term_size->cols, settings.term_size->rows});
  }
  std::unique_ptr<term::Telnet> telnet;
  if (line.telnet) telnet = std::make_unique<term::Telnet>();
  // A socket or a pipe: the program's lines need their CR, and on telnet their escaping.
  if (isatty(STDOUT_FILENO) != 1) term::UseRawLineForStandardOutput(line.telnet);
  const Mode detected = line.default_mode ? *line.default_mode : term::DetectMode(environ);
  return std::make_unique<Frontend>(
      std::make_unique<TerminalBackend>(settings, line, settings.term_mode, detected, size,
                                        std::move(telnet)),
      FrontendOptionsFor("terminal", settings));
}

}  // namespace host
