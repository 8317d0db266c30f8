// The play scene's cost per frame: a whole autoplayed level at 900 frames per second, and a
// frame with a long chart's notes parked around a screenful of awake ones.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "game/host.hpp"
#include "play/autoplay.hpp"
#include "play/grades.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_nota.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "play/rules.hpp"
#include "state/catalogue.hpp"

namespace kes {
namespace {

constexpr std::int64_t k900fps = 1111;

std::filesystem::path benchDir(const char* name) {
  auto dir = std::filesystem::temp_directory_path() /
             (std::string("kes-bench-") + name + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  return dir;
}

// Opens the play scene on a level and difficulty, with drawing left out.
void openLevel(HeadlessHost& host, int nivel, const char* difficulty) {
  host.start([&] {
    host.g().nivel = nivel;
    host.g().dificultad = difficulty;
    Canciones(host.g());
    Colores(host.g());
  });
  host.game().gotoScene("Niveles");
  host.frame();
  host.game().draw().recording = false;
  host.log.enabled = false;
}

double percentile(std::vector<double>& v, double p) {
  auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
  return v[i];
}

// Level 10 at INSANE, played through by the bot; each frame's logic timed on its own.
void BM_AutoplayedLevel10(benchmark::State& state) {
  std::vector<double> frameMicros;
  long long frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = benchDir("level10");
    HeadlessHost host(dir, 3);
    openLevel(host, 10, "INSANE");
    Autoplay bot;
    frameMicros.clear();
    frameMicros.reserve(260'000);
    state.ResumeTiming();
    const obj_prueba_lvl* ctrl = host.scene().first<obj_prueba_lvl>();
    while (!ctrl->completed) {
      std::vector<InputEvent> input = bot.frameInput(host.game());
      auto t0 = std::chrono::steady_clock::now();
      host.frame(input, k900fps);
      auto t1 = std::chrono::steady_clock::now();
      frameMicros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    frames = static_cast<long long>(frameMicros.size());
    state.PauseTiming();
    auto grades = judgementCounts(host.scene());
    if (!grades || (*grades)[0] != levelRow(10)->entries - 1)
      state.SkipWithError("the bot did not take every note at the best grade");
    std::filesystem::remove_all(dir);
    state.ResumeTiming();
  }
  state.counters["frames"] = static_cast<double>(frames);
  state.counters["median_us"] = percentile(frameMicros, 0.5);
  state.counters["p99_us"] = percentile(frameMicros, 0.99);
  state.counters["max_us"] = *std::max_element(frameMicros.begin(), frameMicros.end());
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  state.counters["peak_rss_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_AutoplayedLevel10)->Iterations(3)->Unit(benchmark::kMillisecond);

// One play-scene frame with `parked` notes far ahead and `awake` notes on screen, the line held
// so that the picture stays the same from frame to frame.
void BM_PlayFrameWithParkedNotes(benchmark::State& state) {
  const int parked = static_cast<int>(state.range(0));
  const int awake = static_cast<int>(state.range(1));
  auto dir = benchDir("parked");
  HeadlessHost host(dir, 3);
  openLevel(host, 1, "INSANE");
  obj_prueba_lvl& ctrl = *host.scene().first<obj_prueba_lvl>();
  ctrl.Alarm_ = {"", "1.000000"};
  ctrl.Nota_ = {"", "6.000000"};
  // No completion watch: the level goes on however long the benchmark runs.
  ctrl.Alarm[6].disarm();
  host.frames(25, k900fps);  // the fader clears
  obj_linea& line = *host.scene().first<obj_linea>();
  line.inactive = 1;
  line.vspeed = 0;
  for (int i = 0; i < parked; ++i)
    host.scene().create<obj_nota>(kChartLaneX[static_cast<std::size_t>(i % 5)],
                                  10000.0 + 100.0 * i);
  for (int i = 0; i < awake; ++i) {
    obj_nota& n = host.scene().create<obj_nota>(kChartLaneX[static_cast<std::size_t>(i % 5)], 0);
    n.y = line.y + 200 + 28.0 * i;
  }
  host.frame({}, k900fps);  // the far notes park themselves
  for (auto _ : state) host.frame({}, k900fps);
  if (host.scene().name() != "Niveles") state.SkipWithError("the level ended");
  state.counters["parked"] = host.scene().parkedCount(obj_nota::kKind);
  state.counters["awake"] = host.scene().count(obj_nota::kKind);
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_PlayFrameWithParkedNotes)
    ->Args({2750, 50})
    ->Args({0, 50})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kes
