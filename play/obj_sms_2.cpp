/*
 * Takes its width from the level's note scale once, at creation, then fades and is destroyed
 * through fadeOut.
 */
#include "play/obj_sms_2.hpp"

#include "assets/sprites.hpp"
#include "play/obj_sms.hpp"
#include "play/rules.hpp"
#include "state/kestrune.hpp"

namespace kes {

obj_sms_2::obj_sms_2() : Entity(kKind) { sprite = &spr::sms_2; }

void obj_sms_2::onCreate() { xscale = rulesFor(G(*this)).noteScale; }

void obj_sms_2::onUpdate() { fadeOut(*this); }

}  // namespace kes
