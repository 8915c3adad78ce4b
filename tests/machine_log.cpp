// The tests' recorder of the machine: an observer that keeps what the machine reports.
#include "tests/machine_log.h"

#include <cstdio>

#include "intro/driver.h"

namespace testing_support {
namespace {

// Keeps the machine's reported entries, the program's output lines and each page's frame count;
// all of it is emptied at power-on.
class Recorder : public platform::Observer {
 public:
  void PoweredOn() override {
    log.clear();
    lines.clear();
    line_open = false;
    pages.clear();
  }
  void Observe(const platform::LogEntry& entry) override { log.push_back(entry); }

  std::vector<platform::LogEntry> log;
  std::vector<std::string> lines;
  bool line_open = false;  // the last line has no line end yet
  std::vector<std::uint64_t> pages;
};

// One file-scope recorder backs every function here, so its address stays valid for as long as it
// is set as the observer.
Recorder recorder;

}  // namespace

void AttachLog() {
  platform::SetObserver(&recorder);
  // The first argument is ignored; each call appends one frame count, so pages are kept in the
  // order they ran.
  intro::SetPageObserver(
      [](std::uint8_t, std::uint64_t frames) { recorder.pages.push_back(frames); });
}

void DetachLog() {
  platform::SetObserver(nullptr);
  intro::SetPageObserver(nullptr);
}

const std::vector<platform::LogEntry>& Log() {
  return recorder.log;
}

// Empties only the entries; output lines and page frames are kept until the next power-on.
void ClearLog() {
  recorder.log.clear();
}

const std::vector<std::string>& OutputLines() {
  return recorder.lines;
}

// Splits the text at each '\n'. For "ab\ncd" then "e\n": "ab" starts a line, "cd" starts an open
// line, then "e" is appended, giving "cde" and closing it.
void NoteOutput(std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view part = text.substr(0, end);
    if (recorder.line_open) {
      recorder.lines.back() += part;
    } else {
      recorder.lines.emplace_back(part);
    }
    recorder.line_open = end == std::string_view::npos;
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
}

const std::vector<std::uint64_t>& PageFrames() {
  return recorder.pages;
}

std::string Describe(const platform::LogEntry& e) {
  using platform::LogKind;
  // Starts empty, so a kind the switch does not handle yields an empty string.
  char buffer[160] = "";
  switch (e.kind) {
    case LogKind::kPortIn:
      std::snprintf(buffer, sizeof buffer, "in %03Xh=%02Xh", e.number, e.value);
      break;
    case LogKind::kPortOut:
      std::snprintf(buffer, sizeof buffer, "out %03Xh,%02Xh", e.number, e.value);
      break;
    case LogKind::kInterrupt:
      std::snprintf(buffer, sizeof buffer, "int %02Xh AX=%04Xh BX=%04Xh CX=%04Xh DX=%04Xh",
                    e.number, e.in.ax, e.in.bx, e.in.cx, e.in.dx);
      break;
    case LogKind::kCpuProbe:
      std::snprintf(buffer, sizeof buffer, "cpu probe");
      break;
    case LogKind::kAllocate:
      std::snprintf(buffer, sizeof buffer, "allocate %u", e.size);
      break;
    case LogKind::kRelease:
      std::snprintf(buffer, sizeof buffer, "release %u", e.size);
      break;
    case LogKind::kExit:
      std::snprintf(buffer, sizeof buffer, "exit %u", e.value);
      break;
  }
  return buffer;
}

}  // namespace testing_support
