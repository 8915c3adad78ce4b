// The tests' recorder of the machine: an observer that keeps what the machine reports.
#include "tests/machine_log.h"

#include "intro/driver.h"

namespace testing_support {
namespace {

class Recorder : public platform::Observer {
 public:
  void PoweredOn() override {
    log.clear();
    lines.clear();
    pages.clear();
  }
  void Observe(const platform::LogEntry& entry) override { log.push_back(entry); }
  void LineWritten(std::string_view text) override { lines.emplace_back(text); }

  std::vector<platform::LogEntry> log;
  std::vector<std::string> lines;
  std::vector<std::uint64_t> pages;
};

Recorder recorder;

}  // namespace

void AttachLog() {
  platform::SetObserver(&recorder);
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

void ClearLog() {
  recorder.log.clear();
}

const std::vector<std::string>& OutputLines() {
  return recorder.lines;
}

const std::vector<std::uint64_t>& PageFrames() {
  return recorder.pages;
}

}  // namespace testing_support
