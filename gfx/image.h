// Image blocks (a width word, a height word, then the rows), transparent sprites and palette
// entries.
#pragma once

#include <cstdint>

namespace gfx {

inline constexpr std::uint32_t kImageHeaderBytes = 4;

void GetImage(std::int16_t x1, std::int16_t y1, std::int16_t x2, std::int16_t y2,
              std::uint8_t* block);
void PutImage(std::int16_t x, std::int16_t y, const std::uint8_t* block);
void PutSprite(const std::uint8_t* sprite, std::int16_t x, std::int16_t y, std::uint8_t width,
               std::uint8_t height);
void SetColor(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

}  // namespace gfx
