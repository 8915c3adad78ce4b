// Decoding the logo with ShowPcx into the off-screen frame, as the intro does once at start-up.
#include <benchmark/benchmark.h>

#include "host/headless_host.h"
#include "pcx/pcx.h"
#include "tools/common/headless_machine.h"

namespace {

void BM_ShowPcxLogo(benchmark::State& state) {
  host::HeadlessHost host;
  tools::BootHeadlessDrawingOffScreen(host);
  const auto logo = pcx::LogoImage();
  for (auto _ : state) {
    pcx::SetPcxSource(logo.data(), static_cast<std::uint32_t>(logo.size()));
    benchmark::DoNotOptimize(pcx::ShowPcx());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(logo.size()));
  state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 64000,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShowPcxLogo);

}  // namespace
