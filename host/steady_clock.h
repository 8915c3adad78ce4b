// The clock the native hosts keep time by: the steady clock, as nanoseconds from its epoch.
#pragma once

#include <chrono>
#include <thread>

#include "host/nanoseconds.h"

namespace host {

inline Nanoseconds SteadyNow() {
  return std::chrono::duration_cast<Nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

// Sleeps until `when` on that clock (at once when it has passed).
inline void SleepUntilSteady(Nanoseconds when) {
  std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(when)));
}

}  // namespace host
