// Resampling a replacement sound to 44100 Hz: the cost of loading a player's WAV file, per
// second of sound, from the common rates (and an odd one that has no short phase table).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "assets/music/wav.hpp"

namespace {

void BM_ResampleOneSecond(benchmark::State& state) {
  const int from = static_cast<int>(state.range(0));
  std::vector<float> in(static_cast<std::size_t>(from));
  for (std::size_t i = 0; i < in.size(); ++i)
    in[i] = static_cast<float>(10000 * std::sin(0.05 * static_cast<double>(i)));
  for (auto _ : state) benchmark::DoNotOptimize(kes::resample(in, from, 44100));
  state.SetItemsProcessed(state.iterations() * from);
}
BENCHMARK(BM_ResampleOneSecond)
    ->Arg(22050)
    ->Arg(48000)
    ->Arg(96000)
    ->Arg(192000)
    ->Arg(44101)
    ->Unit(benchmark::kMillisecond);

}  // namespace
