#include "play/obj_linea_2.hpp"

#include "assets/sprites.hpp"
#include "platform/scene.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_nota.hpp"

namespace kes {

obj_linea_2::obj_linea_2() : Entity(kKind) {
  sprite = &spr::linea_2;
  frameSpeed = 0;
}

void obj_linea_2::onUpdate() {
  fromY_ = y;
  if (const obj_linea* line = scene().first<obj_linea>()) y = line->y - 300;
}

// Every note the line swept over since the last frame is missed, however far a long frame
// carried it: a note it jumped would stay on the track for ever, never missed.
void obj_linea_2::onEndUpdate() {
  const double dy = y - fromY_;
  Rect from = box();
  from.top -= dy;
  from.bottom -= dy;
  notesMet(scene(), from, dy, crossed_);
  for (const Crossing& c : crossed_)
    if (c.note->alive()) c.note->missed();
}

}  // namespace kes
