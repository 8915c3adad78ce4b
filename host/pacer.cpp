// An absolute frame schedule: each due time comes from the frame number, so rounding never
// adds up and late frames never push the rest back.
#include "host/pacer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace host {

Nanoseconds Pacer::Due(std::uint64_t index) const {
  if (!paced()) return start_;
  return start_ + Nanoseconds(std::llround(static_cast<double>(index) * 1e9 / hz_));
}

Nanoseconds Pacer::Ready(Nanoseconds now) {
  const bool first = frames_ == 0;
  ++frames_;
  if (!paced() || first) return now;
  return std::max(Due(frames_ - 1), now);
}

void Pacer::Shown(Nanoseconds when) {
  if (shown_ == 0) {
    // The first frame takes as long as it takes (a whole window to fill); the schedule starts
    // when it is on screen.
    first_shown_ = when;
    start_ = when;
  }
  last_shown_ = when;
  ++shown_;
  if (paced() && frames_ > 0) {
    deviations_.push_back(std::llabs((when - Due(frames_ - 1)).count()));
  }
}

FrameStats Pacer::Stats() const {
  FrameStats s;
  s.frames = shown_;
  if (shown_ > 1) {
    s.mean_period_ms =
        std::chrono::duration<double, std::milli>(last_shown_ - first_shown_).count() /
        static_cast<double>(shown_ - 1);
  }
  if (!deviations_.empty()) {
    std::vector<std::int64_t> sorted = deviations_;
    const std::size_t k = (sorted.size() * 99 + 99) / 100 - 1;  // nearest-rank percentile
    std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(k), sorted.end());
    s.p99_deviation_ms = static_cast<double>(sorted[k]) / 1e6;
  }
  return s;
}

}  // namespace host
