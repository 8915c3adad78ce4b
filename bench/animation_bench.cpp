// Whole animation frames, headless: the first page written by AnimatePage, per frame, beside
// the two plain 64,000-byte copies that every frame needs at least.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/surfaces.h"
#include "host/headless_host.h"
#include "intro/driver.h"
#include "intro/flyin.h"
#include "intro/scene.h"
#include "platform/pc.h"
#include "tools/common/headless_machine.h"

namespace {

constexpr std::size_t kFrame = 64000;

// The scene as the driver prepares it before the page cycle.
struct Scene {
  host::HeadlessHost host;
  std::vector<std::uint8_t> backdrop = std::vector<std::uint8_t>(kFrame);
  std::vector<std::uint8_t> work_frame = std::vector<std::uint8_t>(kFrame);
  std::vector<std::uint8_t> under_sprite = std::vector<std::uint8_t>(4096);

  Scene() {
    tools::BootHeadless(host);
    intro::PrepareScene(backdrop.data());
    intro::SetSceneBuffers({work_frame.data(), under_sprite.data()});
  }
};

// One iteration is page 1 as the driver runs it: the page copy, the two resets, AnimatePage.
void BM_AnimationFramesOfPageOne(benchmark::State& state) {
  Scene scene;
  std::uint64_t frames = 0;
  for (auto _ : state) {
    const std::uint64_t before = platform::FramesWritten();
    gfx::MoveBytes(&intro::TextPages[0], &intro::CurrentPage, sizeof(intro::TextPage));
    gfx::BufferToVirtual(scene.backdrop.data());
    gfx::VirtualToBuffer(scene.work_frame.data());
    intro::AnimatePage();
    frames += platform::FramesWritten() - before;
    benchmark::DoNotOptimize(platform::DisplayMemory());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(frames));
  // Seconds per frame, shown as a time.
  state.counters["per_frame"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimationFramesOfPageOne)->Unit(benchmark::kMillisecond);

// The floor: a frame copied into the off-screen frame and the off-screen frame to the display.
void BM_TwoFrameCopies(benchmark::State& state) {
  std::vector<std::uint8_t> work(kFrame, 1), off_screen(kFrame), display(kFrame);
  for (auto _ : state) {
    std::memcpy(off_screen.data(), work.data(), kFrame);
    benchmark::ClobberMemory();
    std::memcpy(display.data(), off_screen.data(), kFrame);
    benchmark::DoNotOptimize(display.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["per_frame"] =
      benchmark::Counter(static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TwoFrameCopies);

}  // namespace
