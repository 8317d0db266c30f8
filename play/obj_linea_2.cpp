#include "play/obj_linea_2.hpp"

#include "assets/sprites.hpp"
#include "platform/scene.hpp"
#include "play/obj_linea.hpp"

namespace kes {

obj_linea_2::obj_linea_2() : Entity(kKind) {
  sprite = &spr::linea_2;
  frameSpeed = 0;
}

void obj_linea_2::onUpdate() {
  if (const obj_linea* line = scene().first<obj_linea>()) y = line->y - 300;
}

}  // namespace kes
