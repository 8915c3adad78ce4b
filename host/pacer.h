// The VGA's refresh as a schedule: frame n is due n periods after the first frame, at 70.086
// a second for mode 13h (25.175 MHz / (800 x 449)). A frame far behind its time (the host was
// held back) starts the schedule afresh. Keeps the figures the stats report, in room fixed at
// start.
#pragma once

#include <cstdint>
#include <vector>

#include "host/nanoseconds.h"
#include "host/vga_clock.h"

namespace host {

struct FrameStats {
  std::uint64_t frames = 0;
  double mean_period_ms = 0;    // first frame shown to last, per frame
  double p99_deviation_ms = 0;  // 99th percentile of |shown - due|
};

class Pacer {
 public:
  // A frame later than this behind its due time means the host was held back (a stopped
  // process, a hidden browser tab that runs its timers once a second): the schedule starts
  // afresh instead of racing to catch up.
  static constexpr Nanoseconds kStall = std::chrono::milliseconds(250);

  // hz <= 0: no schedule, every frame shown when it comes.
  explicit Pacer(double hz);

  // A frame is ready at `now`: when it is to be shown. The schedule starts when the first
  // frame is shown; a late frame is shown at once and does not move the schedule, unless it
  // is more than kStall late: then it is shown at once and the schedule starts again from it.
  Nanoseconds Ready(Nanoseconds now);
  // The frame given by the last Ready was shown at `when`.
  void Shown(Nanoseconds when);
  // The frame given by the last Ready was due but not shown (the display was still busy with
  // an earlier one): the schedule holds, and one waiting to start (after a stall) starts from
  // it, so that frames a slow display skips still come at the schedule's pace.
  void Skipped(Nanoseconds when);
  // The next frame shown starts the schedule afresh (a new video mode); the figures stay.
  void Restart() { scheduled_ = false; }

  // When frame `index` (0 the first given to Ready) is due on the present schedule.
  Nanoseconds Due(std::uint64_t index) const;
  bool paced() const { return hz_ > 0; }
  double hz() const { return hz_; }
  std::uint64_t frames() const { return frames_; }
  std::uint64_t shown() const { return shown_; }
  std::uint64_t restarts() const { return restarts_; }  // after stalls
  FrameStats Stats() const;

 private:
  void StartSchedule(Nanoseconds when);

  double hz_;
  std::uint64_t frames_ = 0;  // frames given to Ready
  bool scheduled_ = false;    // a schedule runs: frame base_ was shown at start_
  std::uint64_t base_ = 0;
  std::uint64_t restarts_ = 0;
  Nanoseconds start_{};
  Nanoseconds first_shown_{};
  Nanoseconds last_shown_{};
  std::uint64_t shown_ = 0;
  // Deviations from the schedule counted in bins of kDeviationBin up to kDeviationBins of
  // them (later ones share the last bin), each bin with the largest deviation it took: room
  // fixed at start, whatever the length of the run.
  static constexpr std::int64_t kDeviationBin = 10'000;  // nanoseconds
  static constexpr std::size_t kDeviationBins = 5'000;   // 0 .. 50 ms
  std::vector<std::uint64_t> deviation_counts_;
  std::vector<std::int64_t> deviation_largest_;
};

}  // namespace host
