/*
 * Ends a lost level: destroys the play entities it finds, silences everything, plays the failure
 * sound and turns the pause buttons on.
 */
#include "play/fail.hpp"

#include "assets/sounds.hpp"
#include "platform/game.hpp"
#include "play/obj_gg.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_pause_buttons.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "state/kestrune.hpp"

namespace kes {

void fail(Scene& scene) {
  if (obj_prueba_lvl* c = scene.first<obj_prueba_lvl>()) c->destroy();
  if (obj_gg* gg = scene.first<obj_gg>()) gg->destroy();
  if (obj_linea* line = scene.first<obj_linea>()) line->destroy();
  Audio& audio = scene.game().audio();
  // Stopping comes first, or it would cut off the failure sound started below.
  audio.stopAll();
  // Two copies together: the failure sound is meant to be loud.
  audio.play(snd_fail, 1, false);
  audio.play(snd_fail, 1, false);
  G(scene.game()).negrito = 0.5;
  scene.forEach<obj_pause_buttons>([](obj_pause_buttons& b) {
    b.alpha = 1;
    b.F = 1;
  });
}

}  // namespace kes
