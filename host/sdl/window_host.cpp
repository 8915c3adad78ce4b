// The window host: the VGA monitor and keyboard of the stand-in PC, played by SDL2. Display
// memory goes through the DAC to a window at the VGA's 70.086 Hz; keys become set-1 bytes.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/frontend.h"
#include "host/geometry.h"
#include "host/look.h"
#include "host/picture_loss.h"
#include "host/scaler.h"
#include "host/sdl/events.h"
#include "host/sdl/gl_view.h"
#include "host/sdl/screenshot.h"
#include "host/sdl/surface_target.h"
#include "host/steady_clock.h"
#include "host/window_host.h"

namespace host {
namespace {

constexpr const char* kWindowTitle = "ZORVEX BBS";

// What SDL says about its last failure; it does not always say something.
std::string SdlReason() {
  const char* why = SDL_GetError();
  return why != nullptr && *why != '\0' ? why : "SDL gave no reason";
}

// Without a Wayland display, trying the Wayland driver only prints a complaint on standard
// error; every other driver is tried in SDL's order.
void AvoidAbsentWayland() {
  if (std::getenv("SDL_VIDEODRIVER") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr) {
    return;
  }
  std::string drivers;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const std::string name = SDL_GetVideoDriver(i);
    if (name == "wayland") continue;
    if (!drivers.empty()) drivers += ',';
    drivers += name;
  }
  if (!drivers.empty()) SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
}

class WindowBackend : public Backend {
 public:
  explicit WindowBackend(const HostSettings& settings)
      : settings_(settings),
        aspect_(settings.square_pixels ? Aspect::kSquare : Aspect::k4x3),
        look_(settings.look),
        use_renderer_(settings.present.value_or(settings.vsync ? PresentPath::kRenderer
                                                               : PresentPath::kSurface) ==
                      PresentPath::kRenderer) {
    AvoidAbsentWayland();
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video_) init_error_ = SDL_GetError();
  }

  ~WindowBackend() override {
    CloseWindow();
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  Nanoseconds Now() override { return SteadyNow(); }

  void SleepUntil(Nanoseconds when) override { SleepUntilSteady(when); }

  // The VGA probe. A window is only there if it can be made and can show a picture, so it is
  // made here, hidden, with its presentation path; mode 13h shows it.
  bool OpenDisplay() override {
    if (probed_) return display_;
    probed_ = true;
    if (!video_) {
      refusal_ = "no display to open a window on (" + init_error_ + ")";
      return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) {
      refusal_ = "no display to open a window on";
      return false;
    }
    driver_ = driver;
    // With no display SDL quietly falls back to drivers that show nothing; those count only
    // when the user asked for them by name.
    if (driver_ == "offscreen" || driver_ == "dummy") {
      const char* asked = std::getenv("SDL_VIDEODRIVER");
      if (asked == nullptr || driver_ != asked) {
        refusal_ = "no display to open a window on (SDL video driver \"" + driver_ + "\")";
        return false;
      }
    }
    display_ = MakeWindow();
    return display_;
  }

  void ShowDisplay(bool on) override {
    if (!on) {
      CloseWindow();
      return;
    }
    // Mode 13h without a window (a program that did not ask the probe, or entered the mode
    // again after leaving it): nobody would see it.
    if (!OpenDisplay() || (window_ == nullptr && !MakeWindow())) {
      LosePicture("no window to show mode 13h in (" + refusal_ + ")");
      return;
    }
    SDL_ShowWindow(window_);
    present_all_ = true;
  }

  // Brings the window up to date: a new size taken first, then what changed drawn (all of it
  // after a resize or an exposure). A failure gets one remake of the path (a surface that a
  // resize made stale, a lost texture) and one more try; then the picture is lost.
  Presented Present(const Frame& frame) override {
    frame_ = frame;
    if (window_ == nullptr || loss_.lost() || frame_.pixels == nullptr) return Presented::kShown;
    std::string why;
    if (resized_ && !Resized(why)) {
      LosePicture("the window cannot show the picture any more (" + why + ")");
      return Presented::kShown;
    }
    SDL_ClearError();
    if (Draw()) return Presented::kShown;
    why = SdlReason();
    if (!Resized(why)) {
      LosePicture("the window cannot show the picture any more (" + why + ")");
      return Presented::kShown;
    }
    SDL_ClearError();
    if (!Draw()) {
      LosePicture("the window cannot show the picture any more (" + SdlReason() + ")");
    }
    return Presented::kShown;
  }

  void ToggleFullscreen() override {
    if (window_ == nullptr) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  void Quitting() override {
    // The program still has to reach its own end; the user need not watch it.
    if (window_ != nullptr) SDL_HideWindow(window_);
  }

  void Ended(int exit_code) override {
    CloseWindow();
    if (settings_.stats && gl_draws_ > 0) {
      std::fprintf(stderr, "window: %s; drawing %.3f ms per frame drawn on it (%llu drawn)\n",
                   gl_version_.c_str(), gl_draw_ms_ / static_cast<double>(gl_draws_),
                   static_cast<unsigned long long>(gl_draws_));
    }
    if (exit_code != 0 && probed_ && !display_) {
      std::fprintf(stderr,
                   "zorvex: %s; run it without one with ZORVEX_HOST=headless, or record it with "
                   "zorvex-record\n",
                   refusal_.c_str());
    }
  }

  void Screenshot(const Frame& frame) override {
    const std::string folder = sdl::PicturesFolder(FromEnvironment);
    const sdl::SavedScreenshot saved = sdl::SaveScreenshot(frame, folder, next_screenshot_);
    if (saved.error.empty()) {
      std::fprintf(stderr, "zorvex: frame %llu saved as %s\n",
                   static_cast<unsigned long long>(frame.number), saved.path.c_str());
    } else {
      std::fprintf(stderr, "zorvex: no screenshot: %s\n", saved.error.c_str());
    }
  }

  // Sharp to CRT and back. A window without OpenGL is made again with it (where it has
  // that, at its place and size); one where it cannot be had stays sharp.
  void SwitchLook() override {
    if (window_ == nullptr || loss_.lost()) return;
    present_all_ = true;
    if (look_ == Look::kCrt) {
      look_ = Look::kSharp;
      return;
    }
    look_ = Look::kCrt;
    if (use_gl_) return;
    Place place;
    SDL_GetWindowPosition(window_, &place.x, &place.y);
    SDL_GetWindowSize(window_, &place.size.width, &place.size.height);
    place.fullscreen = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    CloseWindow();
    if (!MakeWindow(place)) {
      LosePicture("the window cannot show the picture any more (" + refusal_ + ")");
      return;
    }
    SDL_ShowWindow(window_);
  }

  std::string Describe() const override {
    return path_ + ", " + std::to_string(geometry_.window.width) + "x" +
           std::to_string(geometry_.window.height) + ", video driver " + driver_;
  }

  // Window events are noted for the next Present; keys, focus and quits go to the front end.
  std::optional<KeyEvent> PollEvent() override {
    if (auto quit = loss_.TakeQuit()) return quit;
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_WINDOWEVENT && window_ != nullptr) {
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) resized_ = true;
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) present_all_ = true;
      }
      if (std::optional<KeyEvent> key = sdl::TranslateEvent(event)) return key;
    }
    return std::nullopt;
  }

 private:
  // Where a window is made, and how big.
  struct Place {
    int x = SDL_WINDOWPOS_CENTERED;
    int y = SDL_WINDOWPOS_CENTERED;
    Size size;
    bool fullscreen = false;
  };

  bool MakeWindow() {
    SDL_Rect desktop{};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) desktop = {};
    Place place;
    place.size = DefaultWindowSize({desktop.w, desktop.h}, aspect_, settings_.scale);
    return MakeWindow(place);
  }

  // The hidden window and its presentation path: OpenGL for the CRT look, else the one asked
  // for, else the other. False, with the reason in refusal_, when none can show a picture.
  bool MakeWindow(const Place& place) {
    const Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN |
                         (place.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (look_ == Look::kCrt) {
      std::string why;
      if (MakeGlWindow(place, flags, why)) return true;
      look_ = Look::kSharp;
      if (settings_.stats)
        std::fprintf(stderr, "window: the CRT look drawn sharp: %s\n", why.c_str());
    }
    SDL_ClearError();
    window_ = SDL_CreateWindow(kWindowTitle, place.x, place.y, place.size.width, place.size.height,
                               flags);
    if (window_ == nullptr) {
      refusal_ = "cannot open a window (SDL video driver \"" + driver_ + "\": " + SdlReason() + ")";
      return false;
    }
    const Size smallest = AspectShape(aspect_);
    SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
    const bool wanted = use_renderer_;
    std::string first;
    if (StartPath(wanted, first)) return true;
    std::string second;
    if (StartPath(!wanted, second)) {
      std::fprintf(stderr, "zorvex: %s; drawing %s\n", first.c_str(),
                   use_renderer_ ? "through SDL's renderer" : "to the window surface");
      return true;
    }
    refusal_ = "cannot show a picture in a window (" + first + "; " + second + ")";
    CloseWindow();
    return false;
  }

  // A window with an OpenGL context for the CRT look. False, with the reason, when there is
  // none to be had; nothing is left made.
  bool MakeGlWindow(const Place& place, Uint32 flags, std::string& reason) {
    sdl::GlView::RequestAttributes();
    SDL_ClearError();
    window_ = SDL_CreateWindow(kWindowTitle, place.x, place.y, place.size.width, place.size.height,
                               flags | SDL_WINDOW_OPENGL);
    if (window_ == nullptr) {
      reason = "no OpenGL window: " + SdlReason();
      return false;
    }
    const Size smallest = AspectShape(aspect_);
    SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
    use_gl_ = true;
    if (gl_.Start(window_, settings_.vsync, reason) && Resized(reason)) {
      gl_version_ = gl_.version();
      return true;
    }
    CloseWindow();
    return false;
  }

  bool StartPath(bool renderer, std::string& reason) {
    use_renderer_ = renderer;
    if (renderer) {
      const Uint32 flags = settings_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
      SDL_ClearError();
      renderer_ = SDL_CreateRenderer(window_, -1, flags);
      if (renderer_ == nullptr) {
        reason = "no renderer: " + SdlReason();
        return false;
      }
    } else {
      // A plain shared-memory image: the scaling is ours, no GL texture behind the surface.
      // SDL reads this when the window's surface is first asked for.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    if (Resized(reason)) return true;
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
    return false;
  }

  void CloseWindow() {
    surface_target_.Detach();
    gl_.Stop();
    use_gl_ = false;
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
  }

  // The picture cannot be shown any more: said once, and the program ends by its own path,
  // as when the window is closed.
  void LosePicture(const std::string& why) {
    if (!loss_.Lose(why)) return;
    surface_target_.Detach();
    if (window_ != nullptr) SDL_HideWindow(window_);
  }

  // The window's size changed (or it is new): new geometry, everything redrawn. False, with
  // the reason, when the path cannot draw at this size.
  bool Resized(std::string& reason) {
    if (window_ == nullptr) return false;
    SDL_ClearError();
    if (use_gl_) {
      geometry_ = ComputeGeometry(gl_.DrawableSize(), aspect_);
      if (!gl_.Resize(geometry_, reason)) return false;
      const Rect& p = geometry_.picture;
      picture_pixels_.assign(static_cast<std::size_t>(p.width) * p.height, 0);
      Geometry local = geometry_;
      local.window = {p.width, p.height};
      local.picture.x = 0;
      local.picture.y = 0;
      scaler_.SetTarget(picture_pixels_.data(), p.width * 4, local, kRgbaBytes);
    } else if (use_renderer_) {
      int w = 0;
      int h = 0;
      if (SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) {
        reason = "no renderer output size: " + SdlReason();
        return false;
      }
      geometry_ = ComputeGeometry({w, h}, aspect_);
      const Rect& p = geometry_.picture;
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   p.width, p.height);
      if (texture_ == nullptr) {
        reason = "no " + std::to_string(p.width) + "x" + std::to_string(p.height) +
                 " texture: " + SdlReason();
        return false;
      }
      picture_pixels_.assign(static_cast<std::size_t>(p.width) * p.height, 0);
      // The scaler draws the picture alone; SDL puts it in place and draws the bars.
      Geometry local = geometry_;
      local.window = {p.width, p.height};
      local.picture.x = 0;
      local.picture.y = 0;
      scaler_.SetTarget(picture_pixels_.data(), p.width * 4, local, {16, 8, 0, 0xFF000000u});
    } else {
      surface_target_.Detach();
      SDL_Surface* surface = SDL_GetWindowSurface(window_);
      if (surface == nullptr) {
        reason = "no window surface: " + SdlReason();
        return false;
      }
      geometry_ = ComputeGeometry({surface->w, surface->h}, aspect_);
      if (!surface_target_.Attach(surface, geometry_, scaler_, reason)) return false;
    }
    path_ = use_gl_ ? "gl" : use_renderer_ ? "renderer" : surface_target_.Describe();
    resized_ = false;
    present_all_ = true;
    return true;
  }

  // Shows what changed since the last frame drawn; false when SDL failed.
  bool Draw() {
    if (use_gl_) return DrawGl();
    const std::vector<Rect>& rects = scaler_.Update(frame_.pixels, *frame_.dac);
    if (use_renderer_) {
      if (texture_ == nullptr) return false;
      const Rect& p = geometry_.picture;
      for (const Rect& r : rects) {
        const SDL_Rect area{r.x, r.y, r.width, r.height};
        if (SDL_UpdateTexture(
                texture_, &area,
                picture_pixels_.data() + static_cast<std::size_t>(r.y) * p.width + r.x,
                p.width * 4) != 0) {
          return false;
        }
      }
      if (rects.empty() && !present_all_ && !settings_.vsync) return true;
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      const SDL_Rect target{p.x, p.y, p.width, p.height};
      if (SDL_RenderCopy(renderer_, texture_, nullptr, &target) != 0) return false;
      SDL_RenderPresent(renderer_);
    } else {
      if (!surface_target_.attached() || !surface_target_.Commit(rects)) return false;
      if (present_all_) {
        if (SDL_UpdateWindowSurface(window_) != 0) return false;
      } else if (!rects.empty()) {
        sdl_rects_.clear();
        for (const Rect& r : rects) sdl_rects_.push_back({r.x, r.y, r.width, r.height});
        if (SDL_UpdateWindowSurfaceRects(window_, sdl_rects_.data(),
                                         static_cast<int>(sdl_rects_.size())) != 0) {
          return false;
        }
      }
    }
    present_all_ = false;
    return true;
  }

  // The GL path: the CRT look where the picture is tall enough for scanlines, the scaler's
  // sharp picture otherwise. Nothing is drawn when nothing changed.
  bool DrawGl() {
    const int lines = look_ == Look::kCrt ? CrtScanlines(geometry_.picture.height) : 0;
    if (settings_.stats && look_ == Look::kCrt && lines == 0 && !told_too_small_) {
      std::fprintf(stderr,
                   "window: the CRT look drawn sharp: a %dx%d picture is too small for "
                   "scanlines\n",
                   geometry_.picture.width, geometry_.picture.height);
    }
    told_too_small_ = look_ == Look::kCrt && lines == 0;
    const auto start = std::chrono::steady_clock::now();
    bool ok = true;
    if (lines > 0) {
      const bool same = crt_shown_.size() == platform::kDisplayBytes &&
                        std::memcmp(crt_shown_.data(), frame_.pixels, crt_shown_.size()) == 0 &&
                        crt_dac_ == *frame_.dac;
      if (same && !present_all_) return true;
      crt_shown_.assign(frame_.pixels, frame_.pixels + platform::kDisplayBytes);
      crt_dac_ = *frame_.dac;
      crt_pixels_.resize(platform::kDisplayBytes);
      FrameToRgba(frame_.pixels, *frame_.dac, crt_pixels_.data());
      ok = gl_.DrawCrt(crt_pixels_.data(), lines);
    } else {
      crt_shown_.clear();
      const std::vector<Rect>& rects = scaler_.Update(frame_.pixels, *frame_.dac);
      if (rects.empty() && !present_all_) return true;
      ok = gl_.DrawSharp(picture_pixels_.data(), rects);
    }
    gl_draw_ms_ +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    ++gl_draws_;
    if (ok) present_all_ = false;
    return ok;
  }

  HostSettings settings_;
  Aspect aspect_;
  Look look_;
  bool use_renderer_;
  bool video_ = false;
  bool probed_ = false;
  bool display_ = false;
  bool resized_ = false;  // the window has a new size, not yet taken
  PictureLoss loss_;
  std::string init_error_;
  std::string driver_;
  std::string refusal_;             // why the probe said no
  std::string path_ = "no window";  // how the picture reaches the window, for the statistics

  SDL_Window* window_ = nullptr;
  sdl::SurfaceTarget surface_target_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  bool use_gl_ = false;
  sdl::GlView gl_;
  std::string gl_version_;
  std::vector<std::uint8_t> crt_shown_;  // the frame the CRT look last drew
  platform::DacTable crt_dac_{};
  std::vector<std::uint32_t> crt_pixels_;
  bool told_too_small_ = false;
  double gl_draw_ms_ = 0;
  std::uint64_t gl_draws_ = 0;
  int next_screenshot_ = 1;
  Geometry geometry_;
  Scaler scaler_;
  std::vector<std::uint32_t> picture_pixels_;
  std::vector<SDL_Rect> sdl_rects_;
  bool present_all_ = true;
  Frame frame_;  // the last frame given, drawn again when the window needs it
};

}  // namespace

std::unique_ptr<Host> MakeWindowHost(const HostSettings& settings, std::string& /*error*/) {
  // Even without any video the window host stays: its VGA probe then says no, so the program
  // refuses to start instead of running where nobody can see it.
  return std::make_unique<Frontend>(std::make_unique<WindowBackend>(settings),
                                    FrontendOptionsFor("window", settings));
}

}  // namespace host
