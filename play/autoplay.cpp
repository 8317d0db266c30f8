#include "play/autoplay.hpp"

#include <algorithm>
#include <cmath>

#include "assets/sprites.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_nota.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "play/rules.hpp"
#include "screens/fader/obj_negro.hpp"

namespace kes {

namespace {
constexpr double kLineSpeed = 20, kShotSpeed = 75;  // px per tick
constexpr double kMargin = 2;                       // px kept clear of every edge

// Distances from the hit line (before this frame's motion) at which a note is met by a shot
// fired in this frame, during this frame, within the best grade's gap. A shot meets a note when
// its box first overlaps the note's, and the note is judged by its gap to the line then.
struct Window {
  double from, to;
};
Window bestWindow(double ticks) {
  // Boxes overlap while the centres are closer than half the two heights together.
  const double reach = (spr::nota.height + spr::bala.height) / 2.0;
  const double touch = (spr::nota.height + spr::linea.height) / 2.0;
  // A note `ahead` px from the line is met once the shot has closed ahead - reach, while the
  // line has come kLineSpeed / kShotSpeed of that: its gap is then under 250 up to `best`.
  const double lag = kLineSpeed / kShotSpeed;
  const double best = (250 + touch - lag * reach) / (1 - lag);
  // A note the line is about to leave behind (the line outran the window in one long frame)
  // is still taken, late, rather than left to the miss line.
  return {kMargin - reach, std::min(kShotSpeed * ticks + reach, best) - kMargin};
}
}  // namespace

std::vector<InputEvent> Autoplay::frameInput(Kestrune& game) {
  std::vector<InputEvent> events;
  for (int k : held_) events.push_back(keyUp(k));
  held_.clear();

  Scene& scene = game.scene();
  const obj_linea* line = scene.first<obj_linea>();
  if (!line || !scene.exists<obj_prueba_lvl>() || !gateOpen(scene)) return events;

  std::int64_t micros = game.frameMicros();
  if (micros <= 0) micros = std::llround(1e6 / std::max(1, game.targetFps()));
  const Window w = bestWindow(static_cast<double>(micros) / 1e6 * game.g.calibration);
  const DifficultyRules& rules = rulesFor(game.g);
  scene.forEach<obj_nota>([&](const obj_nota& n) {
    const double ahead = n.y - line->y;
    if (ahead < w.from || ahead > w.to) return;
    for (const KeyShot& k : rules.keyShots) {
      if (std::fabs(k.x - n.x) > 1) continue;
      // One shot per lane and frame: the nearer note takes it, the next one the next frame's.
      if (std::find(held_.begin(), held_.end(), k.key) == held_.end()) {
        events.push_back(keyDown(k.key));
        held_.push_back(k.key);
      }
      break;
    }
  });
  return events;
}

}  // namespace kes
