#include "play/obj_bala.hpp"

#include "assets/sprites.hpp"
#include "platform/scene.hpp"
#include "play/obj_linea.hpp"
#include "state/kestrune.hpp"

namespace kes {

namespace {
constexpr double kSpeed = 75;  // px per tick
constexpr double kReach = 2000;
}  // namespace

obj_bala::obj_bala() : Entity(kKind) {
  sprite = &spr::bala;
  frameSpeed = 0;
}

void obj_bala::onUpdate() {
  vspeed = kSpeed * G(*this).delta_factor;
  if (fgt(scene().gap(*this, obj_linea::kKind), kReach)) destroy();
}

}  // namespace kes
