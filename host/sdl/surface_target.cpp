// The window-surface path's target: straight into a 32-bit surface, or through a 32-bit copy
// that SDL's blitter converts into any other RGB format.
#include "host/sdl/surface_target.h"

#include <string_view>

namespace host::sdl {
namespace {

// Where a 32-bit SDL pixel format keeps its 8-bit channels, as shifts.
bool LayoutOf(const SDL_PixelFormat* format, PixelLayout& layout) {
  if (format == nullptr || format->BytesPerPixel != 4) return false;
  auto byte_shift = [](Uint32 mask, int shift) {
    return mask == (0xFFu << shift) && shift % 8 == 0;
  };
  if (!byte_shift(format->Rmask, format->Rshift) || !byte_shift(format->Gmask, format->Gshift) ||
      !byte_shift(format->Bmask, format->Bshift)) {
    return false;
  }
  layout.red_shift = format->Rshift;
  layout.green_shift = format->Gshift;
  layout.blue_shift = format->Bshift;
  layout.always = format->Amask;
  return true;
}

std::string FormatName(Uint32 format) {
  std::string_view name = SDL_GetPixelFormatName(format);
  constexpr std::string_view kPrefix = "SDL_PIXELFORMAT_";
  if (name.starts_with(kPrefix)) name.remove_prefix(kPrefix.size());
  return std::string(name);
}

}  // namespace

bool SurfaceTarget::Attach(SDL_Surface* surface, const Geometry& geometry, Scaler& scaler,
                           std::string& reason) {
  Detach();
  if (surface == nullptr || surface->format == nullptr || surface->pixels == nullptr) {
    reason = "no window surface";
    return false;
  }
  PixelLayout layout;
  if (LayoutOf(surface->format, layout)) {
    // The common case, and the cheapest: the scaler writes the window's own pixels.
    surface_ = surface;
    scaler.SetTarget(static_cast<std::uint32_t*>(surface->pixels), surface->pitch, geometry,
                     layout);
    return true;
  }
  const Uint32 format = surface->format->format;
  // 15-, 16- and 24-bit RGB: the scaler draws a 32-bit copy and SDL converts what changed.
  // SDL's blitter does not convert exactly into the rest (8-bit, 10-bit channels), so those
  // are left to the renderer path.
  const int bytes = surface->format->BytesPerPixel;
  if (SDL_ISPIXELFORMAT_INDEXED(format) || SDL_ISPIXELFORMAT_FOURCC(format) || bytes < 2 ||
      bytes > 3) {
    reason = "the window surface is " + FormatName(format) + ", which cannot show the picture";
    return false;
  }
  copy_ = SDL_CreateRGBSurfaceWithFormat(0, surface->w, surface->h, 32, SDL_PIXELFORMAT_RGB888);
  if (copy_ == nullptr) {
    reason = std::string("no 32-bit copy of the window surface: ") + SDL_GetError();
    return false;
  }
  SDL_SetSurfaceBlendMode(copy_, SDL_BLENDMODE_NONE);
  surface_ = surface;
  scaler.SetTarget(static_cast<std::uint32_t*>(copy_->pixels), copy_->pitch, geometry,
                   PixelLayout{16, 8, 0, 0});
  return true;
}

void SurfaceTarget::Detach() {
  if (copy_ != nullptr) SDL_FreeSurface(copy_);
  copy_ = nullptr;
  surface_ = nullptr;
}

bool SurfaceTarget::Commit(const std::vector<Rect>& rects) {
  if (copy_ == nullptr) return surface_ != nullptr;
  for (const Rect& r : rects) {
    SDL_Rect from{r.x, r.y, r.width, r.height};
    SDL_Rect to = from;
    if (SDL_BlitSurface(copy_, &from, surface_, &to) != 0) return false;
  }
  return true;
}

std::string SurfaceTarget::Describe() const {
  if (surface_ == nullptr) return "no surface";
  if (copy_ == nullptr) return "surface";
  return "surface converted to " + FormatName(surface_->format->format);
}

}  // namespace host::sdl
