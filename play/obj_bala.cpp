#include "play/obj_bala.hpp"

#include "assets/sprites.hpp"
#include "platform/scene.hpp"
#include "play/meeting.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_nota.hpp"
#include "screens/fader/obj_negro.hpp"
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
  fromY_ = y;
  vspeed = kSpeed * (G(*this).delta_factor + lateTicks_);
  if (fgt(scene().gap(*this, obj_linea::kKind), kReach)) destroy();
}

// The shot meets the first note on the whole stretch it flew this frame, so a long frame cannot
// carry it through a note, and the note is judged where the hit line stood at that moment: the
// shot's place is even in ticks, from the moment it was fired to the end of this frame.
void obj_bala::onEndUpdate() {
  const double late = lateTicks_;
  lateTicks_ = 0;
  if (!gateOpen(scene())) return;  // while the fader is not clear, shots pass through notes
  const double dy = y - fromY_;
  Rect from = box();
  from.top -= dy;
  from.bottom -= dy;
  const std::optional<Crossing> c = firstNoteMet(scene(), from, dy);
  if (!c) return;
  const obj_linea* line = scene().first<obj_linea>();
  if (!line) {
    c->note->hitBy(*this, 0);
    return;
  }
  const double fromTicks = line->frameStartTicks() - late;
  c->note->hitBy(*this, line->yAtTicks(fromTicks + (line->ticks() - fromTicks) * c->at));
}

}  // namespace kes
