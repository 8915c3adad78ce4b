// The window's OpenGL path: a GL context on the window (OpenGL 3.3 core, else OpenGL ES 3.0,
// else OpenGL ES 2.0) that draws either look. Sharp: the scaler's picture, texel for texel, so
// it equals what the other paths show. CRT: the 320 x 200 frame through the CRT shader
// (host/crt.glsl).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/geometry.h"

namespace host::sdl {

class GlView {
 public:
  enum class Flavour { kCore33, kEs30, kEs20 };

  GlView() = default;
  GlView(const GlView&) = delete;
  GlView& operator=(const GlView&) = delete;
  ~GlView() { Stop(); }

  // Asks SDL for the attributes of a 3.3 core context; call before the window is made.
  static void RequestAttributes();

  // A context on `window` (made with SDL_WINDOW_OPENGL) and the shaders compiled. False, with
  // the reason, when none can be had.
  bool Start(SDL_Window* window, bool vsync, std::string& reason);
  void Stop();
  bool started() const { return context_ != nullptr; }

  // The window's size in pixels as GL draws it.
  Size DrawableSize() const;
  // A new window size: the sharp picture's texture is made for it. False, with the reason.
  bool Resize(const Geometry& geometry, std::string& reason);

  // Sharp: the picture's pixels (RGBA bytes, picture.width a row) that changed in these
  // rectangles go to the texture; then the window is drawn and shown.
  bool DrawSharp(const std::uint32_t* pixels, const std::vector<Rect>& rects);
  // CRT: the frame's 320 x 200 RGBA pixels, drawn with this many scanlines.
  bool DrawCrt(const std::uint32_t* frame, int scanlines);

  // "OpenGL 4.5 (Core Profile) Mesa 22.3.6, llvmpipe (LLVM 15.0.6, 256 bits)", for the stats.
  const std::string& version() const { return version_; }

 private:
  bool Load(std::string& reason);
  bool Build(std::string& reason);
  void Show(int program);
  int TextureFormat() const;

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  Flavour flavour_ = Flavour::kCore33;
  std::string version_;
  Geometry geometry_;
  unsigned frame_texture_ = 0;
  unsigned picture_texture_ = 0;
  unsigned vertex_array_ = 0;
  unsigned corner_buffer_ = 0;  // ES 2.0's triangle
  unsigned sharp_program_ = 0;
  unsigned crt_program_ = 0;
  int crt_picture_ = -1;
  int crt_scanlines_ = -1;
  int sharp_area_ = -1;
};

}  // namespace host::sdl
