// The window host: the VGA monitor and keyboard of the stand-in PC, played by SDL2. Display
// memory goes through the DAC to a window at the VGA's 70.086 Hz; keys become set-1 bytes.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "host/geometry.h"
#include "host/key_state.h"
#include "host/pacer.h"
#include "host/scaler.h"
#include "host/sdl/events.h"
#include "host/window_host.h"

namespace host {
namespace {

constexpr const char* kWindowTitle = "ZORVEX BBS";
// The longest the host sleeps without looking at its events (slow paces, typematic).
constexpr Nanoseconds kLongestSleep = std::chrono::milliseconds(50);
// How long start-up counts as start-up for the CPU figure.
constexpr double kStartupSeconds = 1.0;

Nanoseconds Now() {
  return std::chrono::duration_cast<Nanoseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
}

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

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

class WindowHost : public Host {
 public:
  explicit WindowHost(const HostSettings& settings)
      : settings_(settings),
        aspect_(settings.square_pixels ? Aspect::kSquare : Aspect::k4x3),
        pacer_(settings.pace_hz < 0 ? kVgaMode13hHz : settings.pace_hz),
        use_renderer_(settings.present == "renderer" ||
                      (settings.present.empty() && settings.vsync)) {
    AvoidAbsentWayland();
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video_) init_error_ = SDL_GetError();
  }

  ~WindowHost() override {
    CloseWindow();
    if (video_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
  }

  bool HasDisplay() override {
    probed_ = true;
    display_ = false;
    if (!video_) return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr) return false;
    driver_ = driver;
    // With no display SDL quietly falls back to drivers that show nothing; those count only
    // when the user asked for them by name.
    if (driver_ == "offscreen" || driver_ == "dummy") {
      const char* asked = std::getenv("SDL_VIDEODRIVER");
      display_ = asked != nullptr && driver_ == asked;
    } else {
      display_ = true;
    }
    return display_;
  }

  void ModeSet(std::uint8_t mode) override {
    if (mode == platform::kMode13h) {
      OpenWindow();
    } else {
      CloseWindow();
    }
  }

  void FrameWritten() override {
    if (window_ == nullptr) return;
    const Nanoseconds show_at = pacer_.Ready(Now());
    PumpEvents();
    if (!keys_.quitting()) WaitUntil(show_at);
    // Once the user has asked to stop, the window is hidden and the remaining frames go
    // unseen and unpaced.
    if (!keys_.quitting()) {
      Present();
      const Nanoseconds shown = Now();
      pacer_.Shown(shown);
      NoteCpu(shown);
    }
    PumpEvents();
  }

  void ProgramEnded(int exit_code) override {
    CloseWindow();
    if (exit_code != 0 && probed_ && !display_) {
      const std::string why = !video_           ? " (" + init_error_ + ")"
                              : driver_.empty() ? std::string()
                                                : " (SDL video driver \"" + driver_ + "\")";
      std::fprintf(stderr,
                   "zorvex: no display to open a window on%s; run it without one with "
                   "ZORVEX_HOST=headless, or record it with zorvex-record\n",
                   why.c_str());
    }
    if (settings_.stats) PrintStats();
  }

 private:
  void OpenWindow() {
    if (window_ != nullptr || !HasDisplay()) return;
    SDL_Rect desktop{};
    if (SDL_GetDisplayUsableBounds(0, &desktop) != 0) desktop = {};
    const Size size = DefaultWindowSize({desktop.w, desktop.h}, aspect_, settings_.scale);
    if (!use_renderer_) {
      // A plain shared-memory image: the scaling is ours, no GL texture behind the surface.
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    window_ = SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               size.width, size.height, SDL_WINDOW_RESIZABLE);
    if (window_ == nullptr) {
      std::fprintf(stderr, "zorvex: cannot open the window: %s\n", SDL_GetError());
      return;
    }
    const Size smallest = AspectShape(aspect_);
    SDL_SetWindowMinimumSize(window_, smallest.width, smallest.height);
    if (use_renderer_) {
      Uint32 flags = settings_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
      renderer_ = SDL_CreateRenderer(window_, -1, flags);
      if (renderer_ == nullptr) {
        std::fprintf(stderr, "zorvex: no renderer (%s); drawing to the window surface\n",
                     SDL_GetError());
        use_renderer_ = false;
      }
    }
    Resized();
  }

  void CloseWindow() {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    texture_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    surface_ = nullptr;
  }

  // The window's size changed (or it is new): new geometry, everything redrawn.
  void Resized() {
    if (window_ == nullptr) return;
    if (use_renderer_) {
      int w = 0;
      int h = 0;
      SDL_GetRendererOutputSize(renderer_, &w, &h);
      geometry_ = ComputeGeometry({w, h}, aspect_);
      const Rect& p = geometry_.picture;
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                   p.width, p.height);
      picture_pixels_.assign(static_cast<std::size_t>(p.width) * p.height, 0);
      // The scaler draws the picture alone; SDL puts it in place and draws the bars.
      Geometry local = geometry_;
      local.window = {p.width, p.height};
      local.picture.x = 0;
      local.picture.y = 0;
      scaler_.SetTarget(picture_pixels_.data(), p.width * 4, local, {16, 8, 0, 0xFF000000u});
    } else {
      surface_ = SDL_GetWindowSurface(window_);
      PixelLayout layout;
      if (surface_ == nullptr || !LayoutOf(surface_->format, layout)) {
        std::fprintf(stderr, "zorvex: the window surface is not 32-bit RGB%s%s\n",
                     surface_ == nullptr ? ": " : "", surface_ == nullptr ? SDL_GetError() : "");
        surface_ = nullptr;
        return;
      }
      geometry_ = ComputeGeometry({surface_->w, surface_->h}, aspect_);
      scaler_.SetTarget(static_cast<std::uint32_t*>(surface_->pixels), surface_->pitch, geometry_,
                        layout);
    }
    present_all_ = true;
  }

  void Present() {
    if (window_ == nullptr) return;
    const std::vector<Rect>& rects = scaler_.Update(platform::DisplayMemory(), platform::Dac());
    if (use_renderer_) {
      if (texture_ == nullptr) return;
      const Rect& p = geometry_.picture;
      for (const Rect& r : rects) {
        const SDL_Rect area{r.x, r.y, r.width, r.height};
        SDL_UpdateTexture(texture_, &area,
                          picture_pixels_.data() + static_cast<std::size_t>(r.y) * p.width + r.x,
                          p.width * 4);
      }
      if (rects.empty() && !present_all_ && !settings_.vsync) return;
      SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
      SDL_RenderClear(renderer_);
      const SDL_Rect target{p.x, p.y, p.width, p.height};
      SDL_RenderCopy(renderer_, texture_, nullptr, &target);
      SDL_RenderPresent(renderer_);
    } else {
      if (surface_ == nullptr) return;
      if (present_all_) {
        SDL_UpdateWindowSurface(window_);
      } else if (!rects.empty()) {
        sdl_rects_.clear();
        for (const Rect& r : rects) sdl_rects_.push_back({r.x, r.y, r.width, r.height});
        SDL_UpdateWindowSurfaceRects(window_, sdl_rects_.data(),
                                     static_cast<int>(sdl_rects_.size()));
      }
    }
    present_all_ = false;
  }

  void PumpEvents() {
    if (window_ == nullptr) return;
    SDL_Event event;
    const Nanoseconds now = Now();
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_WINDOWEVENT) {
        switch (event.window.event) {
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            Resized();
            Present();
            break;
          case SDL_WINDOWEVENT_EXPOSED:
            present_all_ = true;
            Present();
            break;
          default:
            break;
        }
      }
      const std::optional<KeyEvent> key = sdl::TranslateEvent(event);
      if (!key) continue;
      switch (keys_.Handle(*key, now)) {
        case HostAction::kToggleFullscreen: {
          const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
          SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
          break;
        }
        case HostAction::kQuit:
          // The program still has to reach its own end; the user need not watch it.
          SDL_HideWindow(window_);
          break;
        case HostAction::kNone:
          break;
      }
    }
    keys_.Tick(now);
    for (std::uint8_t byte : keys_.TakeBytes()) platform::QueueKeyboardByte(byte);
  }

  // Sleeps until `when`, looking at events now and then and handing the keyboard's bytes to
  // the program: while the host waits, the program stands at a safe point (inside Flip).
  void WaitUntil(Nanoseconds when) {
    for (;;) {
      platform::DeliverKeyboardBytes();
      const Nanoseconds now = Now();
      if (now >= when || keys_.quitting()) return;
      Nanoseconds wake = std::min(when, now + kLongestSleep);
      if (const auto repeat = keys_.NextRepeat()) wake = std::min(wake, std::max(*repeat, now));
      std::this_thread::sleep_until(std::chrono::steady_clock::time_point(
          std::chrono::duration_cast<std::chrono::steady_clock::duration>(wake)));
      if (wake < when) PumpEvents();
    }
  }

  void NoteCpu(Nanoseconds shown) {
    last_cpu_ = ProcessCpuSeconds();
    last_wall_ = shown;
    if (pacer_.shown() == 1) first_wall_ = shown;
    if (!past_startup_ &&
        std::chrono::duration<double>(shown - first_wall_).count() >= kStartupSeconds) {
      past_startup_ = true;
      startup_cpu_ = last_cpu_;
      startup_wall_ = shown;
    }
  }

  void PrintStats() const {
    const FrameStats s = pacer_.Stats();
    const double cpu_per_frame_ms =
        s.frames > 0 ? last_cpu_ * 1e3 / static_cast<double>(s.frames) : 0;
    std::fprintf(stderr, "window: %s, %dx%d, video driver %s\n",
                 use_renderer_ ? "renderer" : "surface", geometry_.window.width,
                 geometry_.window.height, driver_.c_str());
    std::fprintf(stderr, "window: frames shown %llu\n", static_cast<unsigned long long>(s.frames));
    std::fprintf(
        stderr, "window: mean frame period %.5f ms (schedule %.5f ms)\n", s.mean_period_ms,
        pacer_.paced() ? 1e3 / (settings_.pace_hz < 0 ? kVgaMode13hHz : settings_.pace_hz) : 0.0);
    std::fprintf(stderr, "window: 99th-percentile deviation from the schedule %.3f ms\n",
                 s.p99_deviation_ms);
    std::fprintf(stderr, "window: process CPU %.3f ms per frame", cpu_per_frame_ms);
    if (past_startup_ && last_wall_ > startup_wall_) {
      const double wall = std::chrono::duration<double>(last_wall_ - startup_wall_).count();
      std::fprintf(stderr, "; %.2f%% of a core after start-up (%.1f s)",
                   100.0 * (last_cpu_ - startup_cpu_) / wall, wall);
    }
    std::fprintf(stderr, "\n");
  }

  HostSettings settings_;
  Aspect aspect_;
  Pacer pacer_;
  KeyState keys_;
  bool use_renderer_;
  bool video_ = false;
  bool probed_ = false;
  bool display_ = false;
  std::string init_error_;
  std::string driver_;

  SDL_Window* window_ = nullptr;
  SDL_Surface* surface_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  Geometry geometry_;
  Scaler scaler_;
  std::vector<std::uint32_t> picture_pixels_;
  std::vector<SDL_Rect> sdl_rects_;
  bool present_all_ = true;

  double last_cpu_ = 0;
  double startup_cpu_ = 0;
  Nanoseconds first_wall_{};
  Nanoseconds last_wall_{};
  Nanoseconds startup_wall_{};
  bool past_startup_ = false;
};

}  // namespace

std::unique_ptr<Host> MakeWindowHost(const HostSettings& settings, std::string& /*error*/) {
  // Even without any video the window host stays: its VGA probe then says no, so the program
  // refuses to start instead of running where nobody can see it.
  return std::make_unique<WindowHost>(settings);
}

}  // namespace host
