/*
 * Two still sprites drawn in the screen pass: one passes its own tint, copied from the globals at
 * creation, the other relies on drawSelf.
 */
#include "screens/decorations.hpp"

#include "assets/sprites.hpp"
#include "state/kestrune.hpp"

namespace kes {

obj_deco_gamemode_2::obj_deco_gamemode_2() : Entity(kKind) {
  sprite = &spr::deco_gamemode_2;
  frameSpeed = 0;
}

void obj_deco_gamemode_2::onCreate() { tint = G(*this).colorxd; }

void obj_deco_gamemode_2::onDrawScreen() {
  // The rotation is a fixed 0, while scale, frame and opacity follow the entity's fields.
  draw().sprite(sprite, frame, x, y, xscale, yscale, 0, tint, alpha);
}

obj_esquina::obj_esquina() : Entity(kKind) {
  sprite = &spr::esquina;
  frameSpeed = 0;
}

void obj_esquina::onDrawScreen() { drawSelf(); }

}  // namespace kes
