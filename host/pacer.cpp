// An absolute frame schedule: each due time comes from the frame number, so rounding never
// adds up and late frames never push the rest back.
#include "host/pacer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace host {

Pacer::Pacer(double hz)
    : hz_(hz),
      deviation_counts_(hz > 0 ? kDeviationBins : 0),
      deviation_largest_(hz > 0 ? kDeviationBins : 0) {}

Nanoseconds Pacer::Due(std::uint64_t index) const {
  if (!paced() || index < base_) return start_;
  return start_ + Nanoseconds(std::llround(static_cast<double>(index - base_) * 1e9 / hz_));
}

Nanoseconds Pacer::Ready(Nanoseconds now) {
  ++frames_;
  if (!paced() || !scheduled_) return now;
  const Nanoseconds due = Due(frames_ - 1);
  if (now - due > kStall) {
    scheduled_ = false;
    ++restarts_;
    return now;
  }
  return std::max(due, now);
}

void Pacer::StartSchedule(Nanoseconds when) {
  if (!scheduled_ && frames_ > 0) {
    // The first frame takes as long as it takes (a whole window to fill); the schedule starts
    // when it is on screen.
    scheduled_ = true;
    base_ = frames_ - 1;
    start_ = when;
  }
}

void Pacer::Skipped(Nanoseconds when) {
  StartSchedule(when);
}

void Pacer::Shown(Nanoseconds when) {
  if (shown_ == 0) first_shown_ = when;
  StartSchedule(when);
  last_shown_ = when;
  ++shown_;
  if (paced() && frames_ > 0) {
    const std::int64_t deviation = std::llabs((when - Due(frames_ - 1)).count());
    const std::size_t bin =
        std::min(static_cast<std::size_t>(deviation / kDeviationBin), kDeviationBins - 1);
    ++deviation_counts_[bin];
    deviation_largest_[bin] = std::max(deviation_largest_[bin], deviation);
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
  std::uint64_t counted = 0;
  for (const std::uint64_t count : deviation_counts_) counted += count;
  if (counted > 0) {
    // Nearest rank: the bin that holds the k-th smallest deviation gives its largest, which is
    // the percentile itself or at most one bin above it.
    const std::uint64_t k = (counted * 99 + 99) / 100 - 1;
    std::uint64_t below = 0;
    for (std::size_t bin = 0; bin < kDeviationBins; ++bin) {
      below += deviation_counts_[bin];
      if (below > k) {
        s.p99_deviation_ms = static_cast<double>(deviation_largest_[bin]) / 1e6;
        break;
      }
    }
  }
  return s;
}

}  // namespace host
