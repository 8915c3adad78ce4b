// Orbit tables: x = 145 + round(140 sin(5*pi*i/128)), y = 55 + round(57 cos(3*pi*i/128)).
#include "intro/orbit.h"

#include <cmath>
#include <numbers>

namespace intro {

std::array<std::int16_t, kOrbitEntries> OrbitX{};
std::array<std::int16_t, kOrbitEntries> OrbitY{};

void BuildOrbit() {
  for (int i = 0; i < kOrbitEntries; ++i) {
    const double a = ((i * 2.5) * std::numbers::pi) / 64;
    const double b = ((i * 1.5) * std::numbers::pi) / 64;
    // std::lround rounds halves away from zero; no product here lies near a half anyway.
    OrbitX[i] = static_cast<std::int16_t>(std::lround(std::sin(a) * 140) + 145);
    OrbitY[i] = static_cast<std::int16_t>(std::lround(std::cos(b) * 57) + 55);
  }
}

}  // namespace intro
