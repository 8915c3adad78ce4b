// Writing an asciinema v2 file: a JSON header line, then one [time, "o", text] line for each
// frame that changes the terminal, timed by the VGA's clock.
#include "tools/record/cast_output.h"

#include <cstdio>
#include <stdexcept>

#include "host/term/layout.h"
#include "host/term/painter.h"
#include "tools/record/pending_file.h"

namespace record {
namespace {

// The VGA's frame: 800 dots x 449 lines of a 25.175 MHz dot clock.
constexpr double kFrameSeconds = 800.0 * 449.0 / 25175000.0;

// Open must come first: it creates the pending file and writes the header line. Frame is then
// called once per VGA frame, and Finish adds the closing event and commits the file.
class CastOutput : public FrameOutput {
 public:
  explicit CastOutput(const RecordOptions& options) : options_(options) {}

  bool Open(std::string& error) {
    if (!file_.Create(options_.out, error)) return false;
    painter_.Configure(options_.cast_mode,
                       host::term::LayoutPicture(options_.cast_columns, options_.cast_rows, {},
                                                 host::term::LargestPicture(false, {})),
                       {});
    const std::string header =
        "{\"version\": 2, \"width\": " + std::to_string(options_.cast_columns) +
        ", \"height\": " + std::to_string(options_.cast_rows) +
        ", \"title\": \"ZORVEX BBs intro\", \"env\": {\"TERM\": "
        "\"xterm-256color\"}}\n";
    // asciinema v2 needs the header as the file's first line, ahead of every event.
    Write(header);
    return true;
  }

  void Frame(std::uint64_t frame, const std::uint8_t* display,
             const platform::DacTable& dac) override {
    frames_ = frame;
    bytes_.clear();
    // Only frame 1 adds this, so the cursor is hidden in the recording's first event.
    if (frame == 1) bytes_ += "\x1b[?25l";  // no cursor over the picture
    painter_.Paint(display, dac, bytes_);
    // A frame that changes nothing on the terminal writes no event, but frames_ still counts it.
    if (bytes_.empty()) return;
    // Frame 1 is at 0 s and each later frame is 359200 / 25175000 ≈ 14.27 ms further on, so frame
    // 71 falls at about 0.9988 s.
    Event(static_cast<double>(frame - 1) * kFrameSeconds, bytes_);
  }

  void Finish() override {
    // The colour reset is timed at the last frame, so the recording ends when the intro does. With
    // no frames it goes at 0 s.
    Event(static_cast<double>(frames_ > 0 ? frames_ - 1 : 0) * kFrameSeconds, "\x1b[0m");
    std::string error;
    if (!file_.Commit(error)) throw std::runtime_error(error);
  }

  std::string Summary() const override {
    return std::to_string(events_) + " events from " + std::to_string(frames_) + " VGA frames, " +
           std::to_string(options_.cast_columns) + "x" + std::to_string(options_.cast_rows) +
           " in " + std::string(host::TermModeName(options_.cast_mode));
  }

 private:
  void Event(double seconds, const std::string& text) {
    char time[32];
    // %.6f gives microsecond times; 32 bytes holds this prefix for any plausible recording length.
    std::snprintf(time, sizeof time, "[%.6f, \"o\", ", seconds);
    line_ = time;
    line_ += JsonString(text);
    line_ += "]\n";
    Write(line_);
    ++events_;
  }

  void Write(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), file_.stream()) != text.size()) {
      throw std::runtime_error("cannot write " + options_.out);
    }
  }

  RecordOptions options_;
  PendingFile file_;
  host::term::Painter painter_;
  std::string bytes_;
  std::string line_;
  std::uint64_t frames_ = 0;
  std::uint64_t events_ = 0;
};

}  // namespace

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (const char ch : text) {
    const auto byte = static_cast<unsigned char>(ch);
    if (ch == '"' || ch == '\\') {
      out += '\\';
      out += ch;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += ch;
    }
  }
  out += '"';
  return out;
}

std::unique_ptr<FrameOutput> OpenCastOutput(const RecordOptions& options, std::string& error) {
  auto output = std::make_unique<CastOutput>(options);
  // When Create fails, error holds the reason and the caller gets nullptr.
  if (!output->Open(error)) return nullptr;
  return output;
}

}  // namespace record
