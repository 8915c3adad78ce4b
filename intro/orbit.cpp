// Orbit tables: x = 145 + round(140 sin(5*pi*i/128)), y = 55 + round(57 cos(3*pi*i/128)).
#include "intro/orbit.h"

#include <cmath>
#include <numbers>

namespace intro {

OrbitTable OrbitX{};
OrbitTable OrbitY{};

void ComputeOrbit(OrbitTable& x, OrbitTable& y) {
  for (int i = 0; i < kOrbitEntries; ++i) {
    const double a = ((i * 2.5) * std::numbers::pi) / 64;
    const double b = ((i * 1.5) * std::numbers::pi) / 64;
    // std::lround rounds halves away from zero; no product here lies near a half anyway.
    x[i] = static_cast<std::int16_t>(std::lround(std::sin(a) * 140) + 145);
    y[i] = static_cast<std::int16_t>(std::lround(std::cos(b) * 57) + 55);
  }
}

void BuildOrbit() {
  ComputeOrbit(OrbitX, OrbitY);
}

void ResetOrbit() {
  OrbitX.fill(0);
  OrbitY.fill(0);
}

}  // namespace intro
