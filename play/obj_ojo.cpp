/*
 * Sets its y to the hit line's plus 800 on each update, and stays put when there is no line.
 */
#include "play/obj_ojo.hpp"

#include "assets/sprites.hpp"
#include "platform/scene.hpp"
#include "play/obj_linea.hpp"

namespace kes {

obj_ojo::obj_ojo() : Entity(kKind) {
  sprite = &spr::ojo;
  frameSpeed = 0;
  visible = false;  // only the view needs it
}

void obj_ojo::onUpdate() {
  if (const obj_linea* line = scene().first<obj_linea>()) {
    y = line->y + 800;
    yscale = -1;
  }
}

}  // namespace kes
