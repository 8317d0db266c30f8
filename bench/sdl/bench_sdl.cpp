// The front end's hot paths: software rendering of a busy play-scene frame, and the mixer's
// audio callback with eight voices.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "assets/sprites.hpp"
#include "game/scenes.hpp"
#include "platform/sdl/mixer.hpp"
#include "platform/sdl/screenshot.hpp"

namespace kes {
namespace {

// Draws a text with a ring of copies, as the game's outlined texts are drawn.
void outlined(DrawList& d, double x, double y, const std::string& s, double thick, int copies,
              double scale) {
  d.state.font = Font::Down_Hill;
  d.state.halign = HAlign::Center;
  d.state.valign = VAlign::Middle;
  d.state.color = kBlack;
  for (double a = 45; a < 405 - 1e-9; a += 360.0 / copies) {
    double r = a * 3.14159265358979 / 180;
    d.text(x + thick * std::cos(r), y - thick * std::sin(r), s, scale, scale);
  }
  d.state.color = kWhite;
  d.text(x, y, s, scale, scale);
}

// A play-scene frame at its busiest: the half-turned track with sixty notes, dividers, the
// hit line, shots, ghosts and signs, the life bar, the pause button, the score and the banner.
DrawList busyFrame(long score) {
  DrawList d;
  d.view.angle = 180;
  d.view.cy = 5000;
  d.background = Color{20, 10, 30};
  d.sprite(&spr::background, 1, 360, 5800, -2, -2);
  for (double x : {144.0, 288.0, 432.0, 576.0}) d.sprite(&spr::divisor, 0, x, -2000, 1, 4687.5);
  for (int i = 0; i < 60; ++i) {
    double x = 72 + 144 * (i % 5), y = 4200 + 26 * i;
    d.sprite(&spr::nota, 0, x, y, -0.8, -1, 0, Color{255, 60, 120});
  }
  for (int i = 0; i < 4; ++i) d.sprite(&spr::bala, 0, 72 + 144 * i, 4400 + 50 * i, -1, -1);
  for (int i = 0; i < 3; ++i)
    d.sprite(&spr::sms_2, i, 216 + 144 * i, 4300, -0.8, -1, 0, kWhite, 0.6);
  d.sprite(&spr::linea, 0, 360, 4200, -1, -1);
  d.sprite(&spr::linea_2, 0, 360, 3900, -1, -1);
  d.setLayer(Layer::Screen);
  d.sprite(&spr::sms, 0, 360, 75, 1, 1, 0, kWhite, 0.7);
  d.sprite(&spr::sms, 2, 360, 75, 1, 1, 0, kWhite, 0.3);
  d.bar(10, 105, 110, 117, 64, Color{128, 128, 128}, kRed, kGreen, true);
  d.sprite(&spr::vida, 0, 25, 110, 1.1, 1.1);
  d.sprite(&spr::pause, 0, 670, 50, 0.85, 0.85);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%010ld", score);
  outlined(d, 360, 1570, buf, 3, 15, 0.85);
  outlined(d, 360, 800, "LEVEL COMPLETED#SCORE: 1234500", 4, 20, 0.9);
  return d;
}

OffscreenRenderer& offscreen() {
  static OffscreenRenderer off = [] {
    RendererSettings s;
    s.sprites = gameSpriteSource();
    return OffscreenRenderer(720, 1600, s);
  }();
  return off;
}

void BM_BusyFrameSoftware(benchmark::State& state) {
  OffscreenRenderer& off = offscreen();
  DrawList d = busyFrame(1234500);
  off.render(d);  // textures and text pictures made once
  for (auto _ : state) off.render(d);
}
BENCHMARK(BM_BusyFrameSoftware)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The score changes every frame: its outlined picture is made anew each time.
void BM_BusyFrameNewScoreEachFrame(benchmark::State& state) {
  OffscreenRenderer& off = offscreen();
  long score = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DrawList d = busyFrame(score += 1500);
    state.ResumeTiming();
    off.render(d);
  }
}
BENCHMARK(BM_BusyFrameNewScoreEachFrame)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void BM_MixerCallbackEightVoices(benchmark::State& state) {
  auto pcm = std::make_shared<Pcm>();
  pcm->samples.resize(44100 * 10);
  for (std::size_t i = 0; i < pcm->samples.size(); ++i)
    pcm->samples[i] = static_cast<std::int16_t>((i * 37) % 20000 - 10000);
  MixerAudio audio([pcm](int) { return pcm; }, [] { return std::int64_t{0}; });
  for (int v = 0; v < 8; ++v) audio.play(v, 0, true);
  std::vector<float> out(256 * 2);
  for (auto _ : state) {
    audio.core().mix(out.data(), 256, 2, 0);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_MixerCallbackEightVoices)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
}  // namespace kes
