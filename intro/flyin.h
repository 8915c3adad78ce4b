// Writing a page letter by letter: each letter leaves the circling ball and flies to its cell.
#pragma once

#include <array>
#include <cstdint>

#include "intro/orbit.h"
#include "intro/scene.h"

namespace intro {

inline constexpr std::uint8_t kLetterColour = 15;
inline constexpr std::uint8_t kPageStartOrbitIndex = 85;  // the ball starts each page at (27, 112)

extern TextPage CurrentPage;
extern std::array<LineOrigin, kLinesPerPage> LetterPos;
extern std::uint8_t OrbitIndex;
extern std::uint8_t BallIndex;

// The driver's buffers that the animation works in.
struct SceneBuffers {
  std::uint8_t* work_frame;    // WorkFrame, 64,000 bytes
  std::uint8_t* under_sprite;  // UnderSprite, an image block of at least 212 bytes
};
void SetSceneBuffers(const SceneBuffers& buffers);
// Program load: no page, every letter at (0, 0), the orbit indices 0 and no buffers.
void ResetFlyin();

void AnimatePage();
void StepLetter(std::uint8_t line, std::uint8_t k);

// How many frames AnimatePage shows for a page when no key stops it, and the orbit index it
// ends at, on the orbit in OrbitX and OrbitY or in the tables given. Pure arithmetic over the
// page's letters: nothing is drawn.
struct PageTiming {
  std::uint32_t frames;
  std::uint32_t letters;
  std::uint8_t orbit_index_after;
};
PageTiming TimePage(const TextPage& page, std::uint8_t orbit_index);
PageTiming TimePage(const TextPage& page, std::uint8_t orbit_index, const OrbitTable& x,
                    const OrbitTable& y);

}  // namespace intro
