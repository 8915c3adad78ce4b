// Whole-frame copies of the drawing library beside a plain 64,000-byte memcpy, in one run.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "gfx/surfaces.h"
#include "host/headless_host.h"
#include "tools/common/headless_machine.h"

namespace {

// Each drawing benchmark builds one before its loop, so the library is booted with its off-screen
// frame before any copy runs; buffer is one frame of byte 7 to copy from or into.
struct Machine {
  host::HeadlessHost host;
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(gfx::kFrameBytes, 7);
  Machine() { tools::BootHeadlessDrawingOffScreen(host); }
};

// The baseline: one plain 64,000-byte memcpy per iteration, reported in the same bytes per second
// as the library's copies below.
void BM_Memcpy64000(benchmark::State& state) {
  std::vector<std::uint8_t> a(gfx::kFrameBytes, 1), b(gfx::kFrameBytes);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  // One frame per iteration: 1,000 iterations report 64,000,000 bytes.
  state.SetBytesProcessed(state.iterations() * gfx::kFrameBytes);
}
BENCHMARK(BM_Memcpy64000);

// Flip copies only while the target is the off-screen frame and returns at once otherwise, so this
// figure is a real copy only if the boot leaves that target set.
void BM_Flip(benchmark::State& state) {
  Machine machine;
  for (auto _ : state) {
    gfx::Flip();
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * gfx::kFrameBytes);
}
BENCHMARK(BM_Flip);

// BufferToVirtual and VirtualToBuffer are each a single 64,000-byte CopyBlock, which is a memmove.
void BM_BufferToVirtual(benchmark::State& state) {
  Machine machine;
  for (auto _ : state) {
    gfx::BufferToVirtual(machine.buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * gfx::kFrameBytes);
}
BENCHMARK(BM_BufferToVirtual);

void BM_VirtualToBuffer(benchmark::State& state) {
  Machine machine;
  for (auto _ : state) {
    gfx::VirtualToBuffer(machine.buffer.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * gfx::kFrameBytes);
}
BENCHMARK(BM_VirtualToBuffer);

}  // namespace
