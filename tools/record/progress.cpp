// The progress bar.
#include "tools/record/progress.h"

#include <algorithm>

namespace record {

std::string ProgressLine(std::uint64_t done, std::uint64_t total, double seconds) {
  constexpr int kBarWidth = 30;
  // Done is capped at total, and a total of zero draws a full bar. For example, 15 of 60 gives
  // 0.25, and 7 filled cells after truncating 7.5.
  const double part = total == 0 ? 1.0 : std::min(1.0, static_cast<double>(done) / total);
  const int filled = static_cast<int>(part * kBarWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0.0;
  char text[160];
  if (rate > 0) {
    // This is the remaining time rounded to whole seconds. For example, 100 frames left at 40 fps
    // is 2.5 plus 0.5, giving 3, shown as 0:03.
    const auto left =
        static_cast<long long>(static_cast<double>(total - std::min(done, total)) / rate + 0.5);
    std::snprintf(text, sizeof text, "[%s] %llu/%llu frames  %.0f fps  %lld:%02lld left",
                  bar.c_str(), static_cast<unsigned long long>(done),
                  static_cast<unsigned long long>(total), rate, left / 60, left % 60);
  } else {
    std::snprintf(text, sizeof text, "[%s] %llu/%llu frames", bar.c_str(),
                  static_cast<unsigned long long>(done), static_cast<unsigned long long>(total));
  }
  return text;
}

Progress::Progress(std::uint64_t total, bool enabled, std::FILE* out)
    : total_(total), enabled_(enabled), out_(out), start_(std::chrono::steady_clock::now()) {}

void Progress::Update(std::uint64_t done) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // Redraws are throttled to one per 100 ms, but the first draw and the final one (done reaching
  // total) are never skipped.
  if (drawn_ && done < total_ && now - last_draw_ < std::chrono::milliseconds(100)) return;
  last_draw_ = now;
  drawn_ = true;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  // The carriage return rewrites the same line, and ESC[K erases whatever a longer previous line
  // left behind.
  std::fprintf(out_, "\r%s\033[K", ProgressLine(done, total_, seconds).c_str());
  std::fflush(out_);
}

void Progress::Clear() {
  if (!enabled_ || !drawn_) return;
  std::fprintf(out_, "\r\033[K");
  std::fflush(out_);
  // Clearing drawn_ makes the next Update draw at once instead of waiting out the throttle.
  drawn_ = false;
}

}  // namespace record
