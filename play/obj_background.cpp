#include "play/obj_background.hpp"

#include "assets/sprites.hpp"
#include "platform/scene.hpp"
#include "play/obj_ojo.hpp"
#include "state/kestrune.hpp"

namespace kes {

namespace {
constexpr double kRest = 2, kPeak = 2.05, kStep = 0.01;  // step per tick
}

obj_background::obj_background() : Entity(kKind) {
  sprite = &spr::background;
  depth = 1000;  // under the whole track
}

void obj_background::onCreate() {
  frame = G(*this).nivel - 1;
  frameSpeed = 0;
  palpito = 0;
}

void obj_background::onUpdate() {
  const double step = kStep * G(*this).delta_factor;
  if (palpito == 1) {
    if (flt(xscale, kPeak)) {
      xscale += step;
      yscale += step;
    } else {
      palpito = 2;
    }
  }
  if (palpito == 2 && fgt(xscale, kRest)) {
    xscale -= step;
    yscale -= step;
  }
  if (const obj_ojo* eye = scene().first<obj_ojo>()) y = eye->y + 15;
}

// Negated scales turn the picture half round, so the turned view shows it as stored.
void obj_background::onDraw() {
  draw().sprite(sprite, frame, x, y, -xscale, -yscale, 0, kWhite, 1);
}

std::optional<double> obj_background::field(std::string_view name) const {
  if (name == "palpito") return palpito;
  if (name == "scale") return xscale;
  return std::nullopt;
}

}  // namespace kes
