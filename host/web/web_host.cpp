// The page host: the VGA monitor and keyboard of the stand-in PC, played by a web page. Display
// memory goes through the DAC to a canvas at the VGA's 70.086 Hz; keys become set-1 bytes.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/frontend.h"
#include "host/geometry.h"
#include "host/look.h"
#include "host/scaler.h"
#include "host/web/key_codes.h"
#include "intro/driver.h"
#include "platform/pc.h"

// The page's side, written in JavaScript (page.js holds `page`, the canvas and the key queue).
// clang-format off
// The next key event the page queued: 0 none, else 1 down, 2 up, 3 focus lost, +16 with Alt,
// +32 the browser's own repeat; the code name goes to `code`.
EM_JS(int, PageKeyEvent, (char* code, int size), {
  var e = page.keys.shift();
  if (!e) return 0;
  var name = e[1];
  for (var i = 0; i < size - 1; i++) HEAPU8[code + i] = i < name.length ? name.charCodeAt(i) & 127 : 0;
  HEAPU8[code + size - 1] = 0;
  return e[0] | (e[2] ? 16 : 0) | (e[3] ? 32 : 0);
});
// The canvas's size in device pixels; gives a number that changes with every new size.
EM_JS(int, PageSize, (int* size), {
  HEAP32[size >> 2] = page.width;
  HEAP32[(size >> 2) + 1] = page.height;
  return page.serial;
});
EM_JS(void, PageCanvasSize, (int width, int height), {
  page.canvas.width = width;
  page.canvas.height = height;
  // Drawn straight to the screen's buffer, past the page's compositing: a third less CPU.
  page.context = page.canvas.getContext('2d', {alpha: false, desynchronized: true});
});
// The picture changed in these rectangles (x, y, width, height each) of `pixels`, RGBA bytes
// `width` x `height`: the canvas takes them.
EM_JS(void, PagePicture, (const void* pixels, int width, int height, const int* rects, int count), {
  var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
  for (var i = rects >> 2; i < (rects >> 2) + 4 * count; i += 4) {
    page.context.putImageData(image, 0, 0, HEAP32[i], HEAP32[i + 1], HEAP32[i + 2], HEAP32[i + 3]);
  }
  if (!page.pictures++) page.firstPicture = performance.now();
});
// Mode 13h on (the canvas shows and the keys are the intro's) or off (text mode: the page
// shows what the program printed).
EM_JS(void, PageScreen, (int on), { page.screen(on); });
EM_JS(void, PageEnded, (int code), { page.ended(code); });
EM_JS(void, PageFullscreen, (), { page.fullscreen(); });
// The CRT look: the frame's 320 x 200 RGBA pixels drawn with the shader into the picture's
// rectangle of the canvas (x, y from the top left), with this many scanlines. Gives 0 where
// WebGL2 cannot draw it.
EM_JS(int, PageCrt, (const void* pixels, int x, int y, int width, int height, int scanlines), {
  return page.crt(HEAPU8.subarray(pixels, pixels + 256000), x, y, width, height, scanlines) ? 1 : 0;
});
// The sharp look's canvas shows again.
EM_JS(void, PageSharp, (), { page.sharp(); });
// Frame `number` (320 x 200 RGBA) downloaded as a PNG file.
EM_JS(void, PageScreenshot, (const void* pixels, double number), {
  page.screenshot(new Uint8ClampedArray(HEAPU8.slice(pixels, pixels + 256000).buffer), number);
});
EM_JS(void, PagePaused, (int on), { page.paused(on); });
EM_JS(int, PageHidden, (), { return document.hidden ? 1 : 0; });
// How the page starts: 1 in the CRT look (?look=crt), +2 paused (the reader prefers reduced
// motion).
EM_JS(int, PageStart, (), { return page.startLook() | (page.reducedMotion() ? 2 : 0); });
// The program's 4:3 fit for the page's own layout (page.fit).
EM_JS(void, PageOfferFit, (), { page.fitPicture = function (w, h) { var p = _PageFitPicture(w, h); return [p >>> 16, p & 65535]; }; });
// clang-format on

namespace host::web {
namespace {

class WebBackend : public Backend {
 public:
  explicit WebBackend(Look look) : look_(look) {}

  Nanoseconds Now() override {
    return std::chrono::duration_cast<Nanoseconds>(
        std::chrono::duration<double, std::milli>(emscripten_get_now()));
  }

  // The browser's turn: the program stands at a safe point (inside Flip) while it sleeps.
  void SleepUntil(Nanoseconds when) override {
    const double ms = std::chrono::duration<double, std::milli>(when - Now()).count();
    emscripten_sleep(static_cast<unsigned>(std::max(0.0, std::ceil(ms))));
  }

  std::optional<KeyEvent> PollEvent() override {
    FitCanvas();
    char code[24];
    const int e = PageKeyEvent(code, sizeof code);
    if (e == 0) return std::nullopt;
    KeyEvent key;
    switch (e & 15) {
      case 1:
        key.kind = KeyEvent::Kind::kDown;
        break;
      case 2:
        key.kind = KeyEvent::Kind::kUp;
        break;
      default:
        key.kind = KeyEvent::Kind::kFocusLost;
        break;
    }
    key.usage = UsageOfCode(code);
    key.alt = (e & 16) != 0;
    key.repeat = (e & 32) != 0;
    return key;
  }

  bool OpenDisplay() override { return true; }

  void ShowDisplay(bool on) override {
    PageScreen(on ? 1 : 0);
    if (on) serial_ = -1;  // fit the canvas to the page again
  }

  Presented Present(const Frame& frame) override {
    frame_ = frame;
    Draw();
    return Presented::kShown;
  }

  void ToggleFullscreen() override { PageFullscreen(); }

  void Screenshot(const Frame& frame) override {
    shot_.resize(platform::kDisplayBytes);
    FrameToRgba(frame.pixels, *frame.dac, shot_.data());
    PageScreenshot(shot_.data(), static_cast<double>(frame.number));
  }

  void SwitchLook() override {
    look_ = look_ == Look::kCrt ? Look::kSharp : Look::kCrt;
    Draw(true);
  }

  void Paused(bool on) override { PagePaused(on ? 1 : 0); }
  bool Hidden() override { return PageHidden() != 0; }

  void Ended(int exit_code) override { PageEnded(exit_code); }

 private:
  // A new size of the page: the canvas gets it at once and the whole picture is drawn again.
  void FitCanvas() {
    int size[2] = {0, 0};
    const int serial = PageSize(size);
    if (serial == serial_ || size[0] <= 0 || size[1] <= 0) return;
    serial_ = serial;
    PageCanvasSize(size[0], size[1]);
    pixels_.assign(static_cast<std::size_t>(size[0]) * static_cast<std::size_t>(size[1]), 0);
    geometry_ = ComputeGeometry({size[0], size[1]}, Aspect::k4x3);
    scaler_.SetTarget(pixels_.data(), size[0] * 4, geometry_, kRgbaBytes);
    Draw(true);
  }

  // The CRT look where it is asked for, the picture is tall enough and WebGL2 draws it; the
  // canvas's own pixels otherwise. `all` draws everything again (a new size or look).
  void Draw(bool all = false) {
    if (pixels_.empty() || frame_.pixels == nullptr) return;
    const Rect& p = geometry_.picture;
    const int lines = look_ == Look::kCrt ? CrtScanlines(p.height) : 0;
    if (lines > 0) {
      // Nothing changed since the last drawing (a pause): nothing to draw.
      const bool same = crt_shown_ && !all &&
                        std::equal(crt_display_.begin(), crt_display_.end(), frame_.pixels) &&
                        crt_dac_ == *frame_.dac;
      if (same) return;
      crt_display_.assign(frame_.pixels, frame_.pixels + platform::kDisplayBytes);
      crt_dac_ = *frame_.dac;
      crt_.resize(platform::kDisplayBytes);
      FrameToRgba(frame_.pixels, *frame_.dac, crt_.data());
      if (PageCrt(crt_.data(), p.x, p.y, p.width, p.height, lines) != 0) {
        crt_shown_ = true;
        return;
      }
      look_ = Look::kSharp;  // no WebGL2 here
    }
    if (crt_shown_ || all) {
      PageSharp();
      crt_shown_ = false;
      scaler_.Invalidate();
    }
    const std::vector<Rect>& rects = scaler_.Update(frame_.pixels, *frame_.dac);
    if (rects.empty()) return;
    static_assert(sizeof(Rect) == 4 * sizeof(int));
    PagePicture(pixels_.data(), geometry_.window.width, geometry_.window.height, &rects.front().x,
                static_cast<int>(rects.size()));
  }

  Look look_;
  bool crt_shown_ = false;  // the CRT look's canvas is the one on show
  std::vector<std::uint32_t> crt_;
  std::vector<std::uint8_t> crt_display_;  // the frame the CRT look last drew
  platform::DacTable crt_dac_{};
  std::vector<std::uint32_t> shot_;
  Frame frame_;  // the last frame given, drawn again at a new size
  int serial_ = -1;
  Geometry geometry_;
  Scaler scaler_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace
}  // namespace host::web

// The 4:3 picture in a box of the page, width << 16 | height: the page lays its canvas out by
// the program's own fit.
extern "C" EMSCRIPTEN_KEEPALIVE int PageFitPicture(int width, int height) {
  const host::Rect p = host::ComputeGeometry({width, height}, host::Aspect::k4x3).picture;
  return p.width << 16 | p.height;
}

int main() {
  PageOfferFit();
  const int start = PageStart();
  host::FrontendOptions options{"page", host::kVgaMode13hHz, false};
  options.start_paused = (start & 2) != 0;
  // The host outlives main's frames, which the page's sleeps unwind and wind up again.
  static host::Frontend host(std::make_unique<host::web::WebBackend>(
                                 (start & 1) != 0 ? host::Look::kCrt : host::Look::kSharp),
                             options);
  intro::LoadProgram();
  platform::Boot(platform::MachineConfig{}, host);
  return platform::RunProgram(intro::RunIntro);
}
