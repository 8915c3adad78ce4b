// Reaches for a clock: the guard names this file.
#include <chrono>

long Ticks() { return std::chrono::steady_clock::now().time_since_epoch().count(); }
