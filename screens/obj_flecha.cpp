#include "screens/obj_flecha.hpp"

#include "assets/sounds.hpp"
#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "state/catalogue.hpp"
#include "state/kestrune.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
constexpr int kActionSlot = 0;
constexpr int kTransitionFrames = 40;  // black after 20, the change at 40, clear 20 later

int wrap(int v, int max) {
  if (v < 1) return max;
  if (v > max) return 1;
  return v;
}
}  // namespace

obj_flecha::obj_flecha() : BouncingControl(kKind, &spr::flecha, kButtonBounce) {}

void obj_flecha::onPointerReleased(Button) {
  if (!gate()) return;
  bounce.pop();
  game().audio().play(snd_traniscion, 0, false);
  G(*this).negrito = 1;
  vol = 1;
  setCountdown(kActionSlot, kTransitionFrames);
}

void obj_flecha::onCountdown(int slot) {
  if (slot != kActionSlot) return;
  Globals& g = G(*this);
  vol = 0;
  g.negrito = 0;
  const int step = next() ? 1 : -1;
  if (scene().name() == scenes::kAlbums) {
    g.Albun = wrap(g.Albun + step, g.Albun_Maximo);
  } else if (scene().name() == scenes::kSongs) {
    // The fader restarts the music with the new level's track once the lookups have run.
    game().audio().stopAll();
    if (g.Albun == kMySongsAlbum && !g.userSongs.empty())
      g.cancion = wrap(g.cancion + step, static_cast<int>(g.userSongs.size()));
    else
      g.nivel = wrap(g.nivel + step, g.nivel_maximo);
  }
}

void obj_flecha::onUpdate() {
  bounceUpdate();
  Globals& g = G(*this);
  if (vol == 0 && flt(g.volumen, 1)) g.volumen += 0.005;
  if (vol == 1 && fgt(g.volumen, 0)) g.volumen -= 0.02;
  game().audio().setMasterGain(g.volumen);
  // A song added while the game runs (a file dropped on the window) joins the list here.
  if (Kestrune& k = K(*this); k.songs && k.songs->changed()) takeUserSongs(g, k.songs->rows());
  Albunes(g);
  Canciones(g);
  Colores(g);
}

void obj_flecha::onDraw() { draw().sprite(sprite, frame, x, y, xscale, yscale, 0, kWhite, 1); }

std::optional<double> obj_flecha::field(std::string_view name) const {
  if (name == "vol") return vol;
  return BouncingControl::field(name);
}

}  // namespace kes
