/*
 * Draws the sign at a fixed screen position while fadeOut, shared with other entities, lowers its
 * opacity.
 */
#include "play/obj_sms.hpp"

#include "assets/sprites.hpp"
#include "state/kestrune.hpp"

namespace kes {

void fadeOut(Entity& e) {
  // The step that brings alpha to 0 destroys nothing; the next call does.
  if (fgt(e.alpha, 0))
    e.alpha -= 0.05 * G(e).delta_factor;
  else
    e.destroy();
}

obj_sms::obj_sms() : Entity(kKind) {
  sprite = &spr::sms;
  frameSpeed = 0;
}

void obj_sms::onUpdate() { fadeOut(*this); }

void obj_sms::onDrawScreen() { draw().sprite(sprite, frame, 360, 75, 1, 1, 0, kWhite, alpha); }

std::optional<double> obj_sms::field(std::string_view name) const {
  if (name == "frame") return frame;
  if (name == "alpha") return alpha;
  return std::nullopt;
}

}  // namespace kes
