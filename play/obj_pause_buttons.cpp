#include "play/obj_pause_buttons.hpp"

#include <array>

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_ojo.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "screens/fader/obj_negro.hpp"
#include "state/kestrune.hpp"
#include "state/outline.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
struct Role {
  double offset;  // world y from the camera anchor
  const char* label;
  double labelY;  // screen y of the label
};
constexpr std::array<Role, 3> kRoles{
    {{300, "RESUME", 500}, {0, "RESET SONG", 800}, {-300, "BACK MENU", 1100}}};

const Role* roleOf(int boton) {
  return boton >= obj_pause_buttons::kResume && boton <= obj_pause_buttons::kBackMenu
             ? &kRoles[static_cast<std::size_t>(boton - obj_pause_buttons::kResume)]
             : nullptr;
}
}  // namespace

obj_pause_buttons::obj_pause_buttons() : Entity(kKind) {
  sprite = &spr::pause_buttons;
  frameSpeed = 0;
  wantsPointer = true;
  depth = -50;  // over the notes; the fader still darkens it
}

void obj_pause_buttons::onCreate() {
  F = 0;
  alpha = 0;
  xscale = yscale = kButtonBounce.create;
}

void obj_pause_buttons::onBeginUpdate() {
  if (const Role* r = roleOf(boton))
    if (const obj_ojo* eye = scene().first<obj_ojo>()) y = eye->y + r->offset;
  if (boton == kResume && F == 1) destroy();
}

// Hidden buttons stay out of reach even in a frame in which the fader passes half dark.
bool obj_pause_buttons::responds() const { return halfGateOpen(scene()) && fgt(alpha, 0); }

void obj_pause_buttons::onPointerHeld(Button) {
  if (responds()) bounce.press();
}

void obj_pause_buttons::onPointerLeave() {
  if (responds()) bounce.leave();
}

void obj_pause_buttons::onPointerReleased(Button) {
  if (!responds()) return;
  bounce.pop();
  setCountdown(0, 1);
}

void obj_pause_buttons::onCountdown(int) {
  Globals& g = G(*this);
  g.negrito = 0;
  switch (boton) {
    case kResume:
      // The line always moves again: a resume in a gap between notes, where every note ahead
      // is parked, must not freeze it for the rest of the level.
      if (obj_linea* line = scene().first<obj_linea>()) line->inactive = 0;
      scene().wake(obj_prueba_lvl::kKind);
      game().audio().resume(g.menu_song);
      break;
    case kReset:
      game().restartScene();
      break;
    case kBackMenu:
      game().services().ads.showInterstitial();
      game().gotoScene(scenes::kSongs);
      break;
    default:
      break;
  }
  alpha = 0;
}

void obj_pause_buttons::onUpdate() {
  bounce.step(*this, kButtonBounce, kButtonBounce.step * G(*this).delta_factor);
}

void obj_pause_buttons::onDraw() {
  if (halfGateOpen(scene())) drawSelf();
}

void obj_pause_buttons::onDrawScreen() {
  const Role* r = roleOf(boton);
  if (!r || !halfGateOpen(scene())) return;
  DrawList& dl = draw();
  setCentredText(dl, alpha);
  if (boton == kResume)
    draw_text_outline(dl, 360, 300, G(*this).name_song, 3, kBlack, 15, 0.7, 0.7, 0);
  const double s = xscale * 0.85;
  draw_text_outline(dl, x, r->labelY, r->label, 3, kBlack, 15, s, s, 0);
}

std::optional<double> obj_pause_buttons::field(std::string_view name) const {
  if (name == "boton") return boton;
  if (name == "F") return F;
  if (name == "paso") return bounce.paso;
  if (name == "ahora") return bounce.ahora;
  if (name == "alpha") return alpha;
  if (name == "scale") return xscale;
  return std::nullopt;
}

}  // namespace kes
