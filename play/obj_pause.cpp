#include "play/obj_pause.hpp"

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_ojo.hpp"
#include "play/obj_pause_buttons.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "screens/fader/obj_negro.hpp"
#include "state/kestrune.hpp"

namespace kes {

namespace {
constexpr double kAhead = 750;  // ahead of the camera anchor: under the drawing at (670, 50)
}

obj_pause::obj_pause() : Entity(kKind) {
  sprite = &spr::pause;
  frameSpeed = 0;
  xscale = yscale = kButtonBounce.create;
  wantsPointer = true;
}

void obj_pause::onBeginUpdate() {
  if (input().osPaused()) input().simulateKeyRelease(key::Escape);
  x = 50;
  if (const obj_ojo* eye = scene().first<obj_ojo>()) y = eye->y + kAhead;
}

void obj_pause::onKeyReleased(int code) {
  if (code == key::Escape || code == key::Backspace) request();
}

void obj_pause::onPointerReleased(Button) { request(); }

void obj_pause::request() {
  if (!gateOpen(scene())) return;
  bounce.pop();
  if (!game().audio().isPlaying(G(*this).menu_song)) return;
  game().services().ads.loadInterstitial();
  setCountdown(0, 1);
}

void obj_pause::onCountdown(int) { pauseStep(); }

// Only while the level track plays: had it ended since the request, the level must be left to
// complete instead of standing parked behind a menu that never shows.
void obj_pause::pauseStep() {
  Globals& g = G(*this);
  if (!game().audio().isPlaying(g.menu_song)) return;
  g.negrito = 0.5;
  scene().forEach<obj_pause_buttons>([](obj_pause_buttons& b) { b.alpha = 1; });
  game().audio().pauseAll();
  if (obj_prueba_lvl* c = scene().first<obj_prueba_lvl>()) c->park();
  if (obj_linea* line = scene().first<obj_linea>()) {
    line->inactive = 1;
    line->vspeed = 0;
  }
}

// The button plays its whole bounce, stepped by ticks like the menu's buttons.
void obj_pause::onUpdate() {
  bounce.step(*this, kButtonBounce, kButtonBounce.step * G(*this).delta_factor);
}

void obj_pause::onDrawScreen() { draw().sprite(sprite, frame, 670, 50, xscale, yscale); }

std::optional<double> obj_pause::field(std::string_view name) const {
  if (name == "paso") return bounce.paso;
  if (name == "ahora") return bounce.ahora;
  if (name == "scale") return xscale;
  return std::nullopt;
}

}  // namespace kes
