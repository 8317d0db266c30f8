// What judging a late press at its own moment costs, beside what replaying the logic frames
// since the press would cost at the least. The play scene at 900 frames a second with a
// screenful of awake notes (none in the middle lane, so the shots fly on): each iteration is a
// frame with a press of J that happened `age` ms before the frame began (its release and the
// shot's removal are left out of the time). The replay side steps as many frames as the age spans,
// without even the copy of the scene that a replay would also need.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/host.hpp"
#include "platform/scene.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_nota.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "play/rules.hpp"
#include "state/catalogue.hpp"

namespace kes {
namespace {

constexpr std::int64_t k900fps = 1111;

struct Level {
  std::filesystem::path dir;
  HeadlessHost host;

  explicit Level(const char* name)
      : dir(std::filesystem::temp_directory_path() /
            (std::string("kes-bench-") + name + "-" + std::to_string(::getpid()))),
        host(dir, 3) {
    host.start([&] {
      host.g().nivel = 1;
      host.g().dificultad = "INSANE";
      Canciones(host.g());
      Colores(host.g());
    });
    host.game().gotoScene("Niveles");
    host.frame();
    host.game().draw().recording = false;
    host.log.enabled = false;
    obj_prueba_lvl& ctrl = *host.scene().first<obj_prueba_lvl>();
    ctrl.Alarm_ = {"", "1.000000"};
    ctrl.Nota_ = {"", "6.000000"};
    ctrl.Alarm[6].disarm();     // no completion watch: the level goes on
    host.frames(400, k900fps);  // the fader clears and the line keeps a quarter second
    obj_linea& line = *host.scene().first<obj_linea>();
    line.inactive = 1;  // held, so the notes stay on screen however long the bench runs
    line.vspeed = 0;
    host.g().vida = 100;
    for (int i = 0; i < 48; ++i) {
      const double x = kChartLaneX[static_cast<std::size_t>(i % 4 < 2 ? i % 4 : i % 4 + 1)];
      obj_nota& n = host.scene().create<obj_nota>(x, 0);
      n.y = line.y + 200 + 28.0 * i;
    }
    host.frame({}, k900fps);
  }
  ~Level() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

void BM_FrameWithAPressOfAge(benchmark::State& state) {
  Level level("late-press");
  InputEvent press = keyDown(key::J), release = keyUp(key::J);
  press.ageMicros = state.range(0) * 1000;
  const std::vector<InputEvent> down{press}, up{release};
  for (auto _ : state) {
    level.host.frame(down, k900fps);
    state.PauseTiming();
    level.host.frame(up, k900fps);
    // One shot at a time, so every age measures the same scene.
    for (Entity* shot : level.host.scene().all(kindId("obj_bala"))) shot->destroy();
    state.ResumeTiming();
  }
  if (level.host.scene().count(obj_nota::kKind) != 48) state.SkipWithError("a shot met a note");
}
BENCHMARK(BM_FrameWithAPressOfAge)->Arg(0)->Arg(16)->Arg(40)->Arg(100)->Arg(250);

// The frames a replay would step again for a press of that age (0.9 a millisecond).
void BM_ReplayLowerBound(benchmark::State& state) {
  Level level("replay");
  const int frames = static_cast<int>(state.range(0) * 9 / 10);
  for (auto _ : state) level.host.frames(frames, k900fps);
  state.counters["frames"] = frames;
}
BENCHMARK(BM_ReplayLowerBound)->Arg(16)->Arg(40)->Arg(100)->Arg(250);

}  // namespace
}  // namespace kes
