// The ball's closed Lissajous path: five horizontal swings against three vertical ones per 256
// steps, computed once so that no frame does trigonometry.
#pragma once

#include <array>
#include <cstdint>

namespace intro {

inline constexpr int kOrbitEntries = 257;

extern std::array<std::int16_t, kOrbitEntries> OrbitX;
extern std::array<std::int16_t, kOrbitEntries> OrbitY;

void BuildOrbit();

}  // namespace intro
