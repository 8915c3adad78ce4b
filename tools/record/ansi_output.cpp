// Writing the ad: the terminal host's painter in its cp437 mode, on the whole 80 x 25 DOS text
// screen, and an emulated line of `--baud` bits a second. A frame is sent only when the line
// has carried every byte before it (otherwise it is skipped, as the terminal host skips frames
// on a slow line, and the next frame sent carries every change since); when the line is idle,
// filler bytes that change nothing hold it until the frame's time, so that a player pacing the
// bytes at that rate shows each frame when the intro did.
#include "tools/record/ansi_output.h"

#include <algorithm>
#include <stdexcept>

#include "host/term/layout.h"
#include "host/term/painter.h"
#include "tools/record/pending_file.h"
#include "tools/record/sauce.h"

namespace record {
namespace {

// The VGA's frame: 800 dots x 449 lines of a 25.175 MHz dot clock.
constexpr std::uint64_t kDotsPerFrame = 800 * 449;
constexpr std::uint64_t kDotsPerSecond = 25175000;
constexpr std::uint64_t kBitsPerByte = 10;  // a start bit, eight data bits, a stop bit
constexpr int kColumns = 80;
constexpr int kRows = 25;
constexpr std::string_view kHideCursor = "\x1b[?25l";

class AnsiOutput : public FrameOutput {
 public:
  AnsiOutput(const RecordOptions& options, std::uint64_t last_frame)
      : options_(options), last_frame_(last_frame) {}

  bool Open(std::string& error) {
    if (!file_.Create(options_.out, error)) return false;
    painter_.Configure(host::term::Mode::kCp437,
                       host::term::LayoutPicture(kColumns, kRows, host::term::kDosTextCell), {});
    return true;
  }

  void Frame(std::uint64_t frame, const std::uint8_t* display,
             const platform::DacTable& dac) override {
    frames_ = frame;
    const std::uint64_t line = LineBytesAt(frame, options_.baud);
    // The line is still carrying an earlier frame: this one is skipped, but never the last.
    if (written_ > line && frame != last_frame_) {
      painter_.Observe(display);
      ++skipped_;
      return;
    }
    bytes_.clear();
    if (line >= written_ + kHideCursor.size()) bytes_ += LineFiller(line - written_);
    if (frame == 1) bytes_ += kHideCursor;
    painter_.Paint(display, dac, bytes_);
    Write(bytes_);
    ++sent_;
    // How long after its time on the VGA's clock the frame's last byte arrives.
    const double late = static_cast<double>(written_ * kBitsPerByte) / options_.baud -
                        static_cast<double>((frame - 1) * kDotsPerFrame) / kDotsPerSecond;
    (frame == 1 ? first_late_ : latest_) = std::max(frame == 1 ? first_late_ : latest_, late);
  }

  void Finish() override {
    // Default colours, the cursor on the last line, shown again; then the end of the text and
    // the record that says what it is.
    const std::string end = "\x1b[0m\x1b[25;1H\x1b[?25h";
    Write(end);
    SauceFields sauce;
    sauce.title = "CaLL ZORVEX BBs";
    sauce.author = "NoVaRiX";
    sauce.group = "ZORVEX BBs";
    sauce.date = SauceDate();
    sauce.file_size = static_cast<std::uint32_t>(written_);
    sauce.width = kColumns;
    sauce.lines = kRows;
    std::string tail(1, '\x1a');
    tail += SauceRecord(sauce);
    if (std::fwrite(tail.data(), 1, tail.size(), file_.stream()) != tail.size()) {
      throw std::runtime_error("cannot write " + options_.out);
    }
    std::string error;
    if (!file_.Commit(error)) throw std::runtime_error(error);
  }

  std::string Summary() const override {
    const double seconds = static_cast<double>(written_) * kBitsPerByte / options_.baud;
    return std::to_string(written_) + " bytes, " + std::to_string(sent_) + " of " +
           std::to_string(frames_) + " VGA frames sent (" + std::to_string(skipped_) +
           " skipped); " + std::to_string(static_cast<int>(seconds + 0.5)) + " s at " +
           std::to_string(options_.baud) + " bps; the first picture whole " +
           std::to_string(static_cast<int>(first_late_ * 1000 + 0.5)) +
           " ms after its time, each later frame at most " +
           std::to_string(static_cast<int>(latest_ * 1000 + 0.5)) + " ms";
  }

 private:
  void Write(const std::string& bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.stream()) != bytes.size()) {
      throw std::runtime_error("cannot write " + options_.out);
    }
    written_ += bytes.size();
  }

  RecordOptions options_;
  std::uint64_t last_frame_;
  PendingFile file_;
  host::term::Painter painter_;
  std::string bytes_;
  std::uint64_t written_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t sent_ = 0;
  std::uint64_t skipped_ = 0;
  double first_late_ = 0;
  double latest_ = 0;
};

}  // namespace

std::uint64_t LineBytesAt(std::uint64_t frame, int baud) {
  // In 128 bits: a long recording at a fast rate passes 64.
  __extension__ using Wide = unsigned __int128;
  return static_cast<std::uint64_t>(static_cast<Wide>(frame - 1) * kDotsPerFrame *
                                    static_cast<Wide>(baud) / (kDotsPerSecond * kBitsPerByte));
}

std::string LineFiller(std::uint64_t count) {
  // "ESC [ ? 25 l" is 6 bytes; each zero before the 25 adds one.
  std::string out;
  const std::uint64_t pieces = count / kHideCursor.size();
  if (pieces == 0) return out;
  const std::uint64_t zeros = count - pieces * kHideCursor.size();
  for (std::uint64_t i = 0; i < pieces; ++i) {
    out += "\x1b[?";
    out.append(zeros / pieces + (i < zeros % pieces ? 1 : 0), '0');
    out += "25l";
  }
  return out;
}

std::unique_ptr<FrameOutput> OpenAnsiOutput(const RecordOptions& options, std::uint64_t last_frame,
                                            std::string& error) {
  auto output = std::make_unique<AnsiOutput>(options, last_frame);
  if (!output->Open(error)) return nullptr;
  return output;
}

}  // namespace record
