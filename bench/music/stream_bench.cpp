// What a streamed track costs: its score (the notes, built from the level's song and chart),
// making it (the pass that keeps its states), what it holds, and in the audio callback a seek
// and a read of one device block.
#include <benchmark/benchmark.h>

#include <vector>

#include "assets/music/scores.hpp"
#include "charts/builtin_charts.hpp"

namespace {

constexpr int kDeviceBlock = 256;  // the desktop game's callback, in frames

const kes::synth::Score& level10() {
  static const kes::synth::Score s = kes::music::scoreOf(kes::builtinTrack(10));
  return s;
}

// A level's score, as a song screen asks for it the first time the song is shown.
void BM_LevelScore(benchmark::State& state) {
  const int track = kes::builtinTrack(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto s = kes::music::scoreOf(track);
    benchmark::DoNotOptimize(s.events.data());
  }
}
BENCHMARK(BM_LevelScore)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);

// Making the stream of level 10's track, for each spacing of its kept states.
void BM_MakeStream(benchmark::State& state) {
  const int every = static_cast<int>(state.range(0));
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto s = kes::synth::stream(level10(), kes::synth::kAll, every);
    bytes = s->bytes();
    benchmark::DoNotOptimize(s.get());
  }
  state.counters["held_KB"] = static_cast<double>(bytes) / 1024.0;
}
BENCHMARK(BM_MakeStream)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMillisecond);

// Seeks to the places `place(k, span, frames)` gives for k = 1, 2, ..., each followed by the
// device block read there: what a callback pays for a seek. `span`: frames between kept states.
template <class Place>
void seekAndRead(benchmark::State& state, Place place) {
  const int every = static_cast<int>(state.range(0));
  auto s = kes::synth::stream(level10(), kes::synth::kAll, every);
  auto r = s->reader();
  std::vector<std::int16_t> out(kDeviceBlock);
  const std::int64_t span = static_cast<std::int64_t>(every) * 2048;
  std::int64_t k = 0;
  for (auto _ : state) {
    r->seek(place(++k, span, s->frames()));
    benchmark::DoNotOptimize(r->read(out.data(), kDeviceBlock));
  }
}

// The places cycle through every offset from a kept state, the farthest included: jumps of 23
// kept spans and a block plus a bit, never on from where the reader is.
void BM_SeekAndRead(benchmark::State& state) {
  const std::int64_t every = state.range(0);
  seekAndRead(state, [every](std::int64_t k, std::int64_t span, std::int64_t frames) {
    k %= 4000;
    return (k * 23 * span + (k % every) * 2048 + 700) % (frames - 4096);
  });
}
BENCHMARK(BM_SeekAndRead)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// The worst seek: to the last block before a kept state.
void BM_WorstSeek(benchmark::State& state) {
  seekAndRead(state, [](std::int64_t k, std::int64_t span, std::int64_t frames) {
    const std::int64_t spans = frames / span - 1;
    return ((k % spans) * 37 % spans + 1) * span - 2048 + 100;
  });
}
BENCHMARK(BM_WorstSeek)->Arg(4)->Arg(8)->Arg(16)->Arg(32)->Unit(benchmark::kMicrosecond);

// Playing on: one device block read after another, a synthesised block every eighth.
void BM_ReadDeviceBlock(benchmark::State& state) {
  auto s = kes::synth::stream(level10());
  auto r = s->reader();
  std::vector<std::int16_t> out(kDeviceBlock);
  for (auto _ : state) {
    if (r->read(out.data(), kDeviceBlock) < kDeviceBlock) r->seek(0);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ReadDeviceBlock)->Unit(benchmark::kMicrosecond);

}  // namespace
