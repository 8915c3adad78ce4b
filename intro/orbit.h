// The ball's closed Lissajous path: five horizontal swings against three vertical ones per 256
// steps, computed once so that no frame does trigonometry.
#pragma once

#include <array>
#include <cstdint>

namespace intro {

inline constexpr int kOrbitEntries = 257;

using OrbitTable = std::array<std::int16_t, kOrbitEntries>;
extern OrbitTable OrbitX;
extern OrbitTable OrbitY;

// The path into tables of the caller's.
void ComputeOrbit(OrbitTable& x, OrbitTable& y);
// The path into OrbitX and OrbitY.
void BuildOrbit();
// Program load: both tables zero, as before BuildOrbit.
void ResetOrbit();

}  // namespace intro
