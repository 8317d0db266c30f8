// The chart maker on a four-minute song (level 8's track, 227 s): the time for all three
// difficulties on one core, and the memory it takes above the decoded audio (the largest
// amount its allocations hold at once, counted by a replaced operator new).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "assets/sounds.hpp"
#include "charts/maker/maker.hpp"

namespace {

std::atomic<long long> live{0}, peak{0};

void counted(long long bytes) {
  const long long now = live.fetch_add(bytes) + bytes;
  long long p = peak.load();
  while (now > p && !peak.compare_exchange_weak(p, now)) {
  }
}

}  // namespace

// Each block carries its size in front, so delete knows what it gives back.
void* operator new(std::size_t n) {
  auto* p = static_cast<std::size_t*>(std::malloc(n + sizeof(std::max_align_t)));
  if (!p) throw std::bad_alloc();
  *p = n;
  counted(static_cast<long long>(n));
  return reinterpret_cast<char*>(p) + sizeof(std::max_align_t);
}
void operator delete(void* q) noexcept {
  if (!q) return;
  auto* p = reinterpret_cast<std::size_t*>(static_cast<char*>(q) - sizeof(std::max_align_t));
  counted(-static_cast<long long>(*p));
  std::free(p);
}
void operator delete(void* q, std::size_t) noexcept { operator delete(q); }

static void BM_MakeChartsFourMinutes(benchmark::State& state) {
  const kes::Pcm pcm = kes::renderLevelTrack(8);
  double notes = 0;
  long long most = 0;
  for (auto _ : state) {
    const long long before = live.load();
    peak.store(before);
    const auto made =
        kes::maker::makeCharts(pcm.samples.data(), pcm.samples.size(), 1, pcm.sampleRate);
    most = std::max(most, peak.load() - before);
    notes = 0;
    for (const auto& c : made.charts) notes += static_cast<double>(c.notes.size());
    benchmark::DoNotOptimize(notes);
  }
  state.counters["song_s"] = pcm.seconds();
  state.counters["notes"] = notes;
  state.counters["peak_MB"] = static_cast<double>(most) / (1 << 20);
}
BENCHMARK(BM_MakeChartsFourMinutes)->Unit(benchmark::kMillisecond)->MinTime(3.0);
