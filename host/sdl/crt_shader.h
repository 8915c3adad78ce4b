// The CRT look's fragment shader (host/crt.glsl), built into the program.
#pragma once

#include <cstdint>
#include <span>

namespace host::sdl {

std::span<const std::uint8_t> CrtShaderSource();

}  // namespace host::sdl
