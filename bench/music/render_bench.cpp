// Render time of each level track on one thread, and the peak heap memory while rendering it
// (counted by this program's allocator hooks: the score, the work buffers and the samples).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "assets/music/scores.hpp"
#include "charts/builtin_charts.hpp"

namespace {

std::atomic<long long> gLive{0}, gPeak{0};

void noteAlloc(void* p) {
  if (!p) return;
  const long long now = gLive += static_cast<long long>(malloc_usable_size(p));
  long long peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// The hooks pair malloc with free on purpose; the compiler cannot see that they match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  noteAlloc(p);
  return p;
}
void operator delete(void* p) noexcept {
  if (p) gLive -= static_cast<long long>(malloc_usable_size(p));
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

void BM_RenderLevelTrack(benchmark::State& state) {
  const int level = static_cast<int>(state.range(0));
  const int track = kes::builtinTrack(level);
  double peakMb = 0, seconds = 0;
  for (auto _ : state) {
    const long long base = gLive.load();
    gPeak = base;
    auto pcm = kes::synth::render(kes::music::scoreOf(track));
    benchmark::DoNotOptimize(pcm.samples.data());
    peakMb = static_cast<double>(gPeak.load() - base) / (1024.0 * 1024.0);
    seconds = pcm.seconds();
  }
  state.counters["track_s"] = seconds;
  state.counters["peak_MB"] = peakMb;
  state.SetLabel("level " + std::to_string(level) + ", track " + std::to_string(track));
}
BENCHMARK(BM_RenderLevelTrack)
    ->DenseRange(1, 10)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
