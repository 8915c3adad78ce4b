// The window-surface path's target: the scaler draws straight into a 32-bit window surface, or
// into a 32-bit copy that SDL converts into the surface's own format (a 15-, 16- or 24-bit
// display).
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/geometry.h"
#include "host/scaler.h"

namespace host::sdl {

class SurfaceTarget {
 public:
  SurfaceTarget() = default;
  SurfaceTarget(const SurfaceTarget&) = delete;
  SurfaceTarget& operator=(const SurfaceTarget&) = delete;
  ~SurfaceTarget() { Detach(); }

  // Points the scaler at `surface` (the window's, geometry.window in size). False, with the
  // reason, when its pixels cannot be drawn or converted into (indexed, 8-bit, 10-bit).
  bool Attach(SDL_Surface* surface, const Geometry& geometry, Scaler& scaler, std::string& reason);
  // Forgets the surface (the window's surface is SDL's to free).
  void Detach();

  // Brings the rectangles the scaler wrote into the surface: nothing to do when it draws there
  // itself, a conversion otherwise. False when SDL could not convert.
  bool Commit(const std::vector<Rect>& rects);

  bool attached() const { return surface_ != nullptr; }
  bool converts() const { return copy_ != nullptr; }
  // How the picture reaches the surface, for the statistics: "surface" when the scaler draws
  // into it, "surface converted to RGB565" (the surface's format) otherwise.
  std::string Describe() const;

 private:
  SDL_Surface* surface_ = nullptr;
  SDL_Surface* copy_ = nullptr;  // 32-bit, owned; only when the surface is not 32-bit
};

}  // namespace host::sdl
