// Per-frame cost of the runtime with a long chart's worth of parked entities.
#include <benchmark/benchmark.h>

#include "platform/game.hpp"
#include "platform/headless/headless.hpp"

namespace kes {
namespace {

const SpriteInfo kNote{"note", 150, 50, 1, 75, 25, 0, 0, 150, 50};

const SpriteInfo kLine{"line", 720, 40, 1, 360, 20, 0, 0, 720, 40};

// The line the notes measure themselves against.
class Line : public Entity {
 public:
  static inline const KindId kKind = kindId("bench_line");
  Line() : Entity(kKind) { sprite = &kLine; }
  void onUpdate() override { vspeed = 1.3; }
};

// An awake entity that does a little of what a note does each frame.
class Busy : public Entity {
 public:
  static inline const KindId kKind = kindId("bench_busy");
  Busy() : Entity(kKind) { sprite = &kNote; }
  void onBeginUpdate() override { nearest = scene().gap(*this, Line::kKind); }
  void onUpdate() override { alpha = alpha > 0.5 ? alpha - 0.001 : 1; }
  std::span<const KindId> collidesWith() const override { return {&Line::kKind, 1}; }
  void onCollision(Entity&) override { ++hits; }
  double nearest = 0;
  int hits = 0;
};

void BM_FrameWithParkedEntities(benchmark::State& state) {
  const int parked = static_cast<int>(state.range(0));
  const int awake = static_cast<int>(state.range(1));
  SceneDef d;
  d.name = "bench";
  d.creationCode = [parked, awake](Game& g) {
    g.scene().create<Line>(360, 0);
    for (int i = 0; i < parked; ++i) g.scene().create<Busy>(360, 10000.0 + i * 100).park();
    for (int i = 0; i < awake; ++i) g.scene().create<Busy>(74 + (i % 5) * 144.0, i * 60.0);
  };
  EventLog log;
  log.enabled = false;
  HeadlessAudio audio{[](int) { return 1.0; }, &log};
  HeadlessBrowser browser{&log};
  HeadlessDialog dialog{&log};
  HeadlessAds ads{&log};
  HeadlessClock clock;
  Game game(Services{audio, browser, dialog, ads, clock, log, {}}, {d});
  game.start();
  game.draw().recording = false;
  std::vector<InputEvent> none;
  for (auto _ : state) {
    game.step(1111, none);
    // The wake region of a moving line, as the play scene asks every frame.
    game.scene().wakeRect({-64, -64, 784, 1700});
  }
  state.counters["parked"] = static_cast<double>(game.scene().parkedCount(Busy::kKind));
}
BENCHMARK(BM_FrameWithParkedEntities)
    ->Args({2750, 50})
    ->Args({0, 50})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kes
