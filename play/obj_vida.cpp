#include "play/obj_vida.hpp"

#include <algorithm>
#include <cmath>

#include "assets/sprites.hpp"
#include "screens/fader/obj_negro.hpp"
#include "state/kestrune.hpp"

namespace kes {

namespace {
constexpr double kRest = 0.8, kPeak = 1.02, kStep = 0.05;  // step per tick
constexpr double kFullLife = 100;
constexpr Color kGrey{128, 128, 128};
}  // namespace

// Rounded to the nearest frame and at least one, so the heart keeps beating at any life,
// even a spent one.
int heartbeatFrames(double vida) {
  double frames = std::round(vida * 0.25);
  return frames < 1 || !std::isfinite(frames) ? 1 : static_cast<int>(std::min(frames, 1e6));
}

obj_vida::obj_vida() : Entity(kKind) {
  sprite = &spr::vida;
  frameSpeed = 0;
}

void obj_vida::onCreate() {
  palpito = 0;
  xscale = yscale = kRest;
  setCountdown(0, 1);
}

void obj_vida::onCountdown(int) {
  if (gateOpen(scene())) palpito = 1;
  setCountdown(0, heartbeatFrames(G(*this).vida));
}

void obj_vida::onUpdate() {
  Globals& g = G(*this);
  const double step = kStep * g.delta_factor;
  if (palpito == 1) {
    if (flt(xscale, kPeak))
      xscale += step;
    else
      palpito = 2;
  }
  if (palpito == 2) {
    if (fgt(xscale, kRest))
      xscale -= step;
    else
      palpito = 0;
  }
  yscale = xscale;
  if (fgt(g.vida, kFullLife)) g.vida = kFullLife;
}

void obj_vida::onDrawScreen() {
  const double life = std::clamp(G(*this).vida, 0.0, kFullLife);
  // The bar takes the pen's opacity, which whatever drew before may have left anywhere.
  draw().state.alpha = 1;
  draw().bar(10, 105, 110, 117, life, kGrey, kRed, kGreen, true);
  draw().sprite(sprite, 0, x, y, xscale, yscale);
}

std::optional<double> obj_vida::field(std::string_view name) const {
  if (name == "palpito") return palpito;
  if (name == "scale") return xscale;
  return std::nullopt;
}

}  // namespace kes
