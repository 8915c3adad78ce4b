// The window host: the VGA monitor and keyboard of the stand-in PC, played by SDL2. Display
// memory goes through the DAC to a window at the VGA's 70.086 Hz; keys become set-1 bytes.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/frontend.h"
#include "host/geometry.h"
#include "host/scaler.h"
#include "host/sdl/events.h"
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

  Presented Present(const Frame& frame) override {
    frame_ = frame;
    Present();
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
    if (exit_code != 0 && probed_ && !display_) {
      std::fprintf(stderr,
                   "zorvex: %s; run it without one with ZORVEX_HOST=headless, or record it with "
                   "zorvex-record\n",
                   refusal_.c_str());
    }
  }

  std::string Describe() const override {
    return path_ + ", " + std::to_string(geometry_.window.width) + "x" +
           std::to_string(geometry_.window.height) + ", video driver " + driver_;
  }

  // Window events are dealt with here; keys, focus and quits go to the front end.
  std::optional<KeyEvent> PollEvent() override {
    SDL_Event event;
    while (!quit_pending_ && SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_WINDOWEVENT && window_ != nullptr && !picture_lost_) {
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED: {
            std::string why;
            if (!Resized(why)) {
              LosePicture("the window cannot show the picture any more (" + why + ")");
              break;
            }
            Present();
            break;
          }
          case SDL_WINDOWEVENT_EXPOSED:
            present_all_ = true;
            Present();
            break;
          default:
            break;
        }
      }
      if (std::optional<KeyEvent> key = sdl::TranslateEvent(event)) return key;
    }
    if (quit_pending_) {
      quit_pending_ = false;
      return KeyEvent{KeyEvent::Kind::kQuit};
    }
    return std::nullopt;
  }

 private:
  // The hidden window and its presentation path: the one asked for, else the other. False,
  // with the reason in refusal_, when neither can show a picture.
  bool MakeWindow() {
    SDL_Rect desktop{};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) desktop = {};
    const Size size = DefaultWindowSize({desktop.w, desktop.h}, aspect_, settings_.scale);
    SDL_ClearError();
    window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN);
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
    if (picture_lost_) return;
    picture_lost_ = true;
    std::fprintf(stderr, "zorvex: %s; the intro ends as if Escape were held\n", why.c_str());
    surface_target_.Detach();
    if (window_ != nullptr) SDL_HideWindow(window_);
    quit_pending_ = true;
  }

  // The window's size changed (or it is new): new geometry, everything redrawn. False, with
  // the reason, when the path cannot draw at this size.
  bool Resized(std::string& reason) {
    if (window_ == nullptr) return false;
    SDL_ClearError();
    if (use_renderer_) {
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
    path_ = use_renderer_ ? "renderer" : surface_target_.Describe();
    present_all_ = true;
    return true;
  }

  // Shows what changed. A failure gets one remake of the path (a surface that a resize made
  // stale, a lost texture) and one more try; then the picture is lost.
  void Present() {
    if (window_ == nullptr || picture_lost_ || frame_.pixels == nullptr) return;
    SDL_ClearError();
    if (PresentOnce()) return;
    std::string why = SdlReason();
    if (!Resized(why)) {
      LosePicture("the window cannot show the picture any more (" + why + ")");
      return;
    }
    SDL_ClearError();
    if (!PresentOnce()) {
      LosePicture("the window cannot show the picture any more (" + SdlReason() + ")");
    }
  }

  bool PresentOnce() {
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

  HostSettings settings_;
  Aspect aspect_;
  bool use_renderer_;
  bool video_ = false;
  bool probed_ = false;
  bool display_ = false;
  bool picture_lost_ = false;
  bool quit_pending_ = false;  // the picture is lost: a quit for the front end
  std::string init_error_;
  std::string driver_;
  std::string refusal_;             // why the probe said no
  std::string path_ = "no window";  // how the picture reaches the window, for the statistics

  SDL_Window* window_ = nullptr;
  sdl::SurfaceTarget surface_target_;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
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
