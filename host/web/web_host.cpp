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
// clang-format on

namespace host::web {
namespace {

class WebBackend : public Backend {
 public:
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
    Draw();
  }

  void Draw() {
    if (pixels_.empty() || frame_.pixels == nullptr) return;
    const std::vector<Rect>& rects = scaler_.Update(frame_.pixels, *frame_.dac);
    if (rects.empty()) return;
    static_assert(sizeof(Rect) == 4 * sizeof(int));
    PagePicture(pixels_.data(), geometry_.window.width, geometry_.window.height, &rects.front().x,
                static_cast<int>(rects.size()));
  }

  Frame frame_;  // the last frame given, drawn again at a new size
  int serial_ = -1;
  Geometry geometry_;
  Scaler scaler_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace
}  // namespace host::web

int main() {
  // The host outlives main's frames, which the page's sleeps unwind and wind up again.
  static host::Frontend host(std::make_unique<host::web::WebBackend>(),
                             host::FrontendOptions{"page", host::kVgaMode13hHz, false});
  intro::LoadProgram();
  platform::Boot(platform::MachineConfig{}, host);
  return platform::RunProgram(intro::RunIntro);
}
