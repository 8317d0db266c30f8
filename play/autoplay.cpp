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
// fired in this frame, in this frame's collisions, still ahead of the line and within the best
// grade's gap.
struct Window {
  double from, to;
};
Window bestWindow(double ticks) {
  const double line = kLineSpeed * ticks, shot = kShotSpeed * ticks;
  // Boxes overlap while the centres are closer than half the two heights together.
  const double reach = (spr::nota.height + spr::bala.height) / 2.0;
  // The best grade: the gap between the note's and the line's boxes under 250.
  const double best = 250 + (spr::nota.height + spr::linea.height) / 2.0;
  return {std::max(line, shot - reach) + kMargin, std::min(shot + reach, line + best) - kMargin};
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
  const DifficultyRules& rules = rulesFor(game.g.dificultad);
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
