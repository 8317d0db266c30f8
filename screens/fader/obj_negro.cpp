#include "screens/fader/obj_negro.hpp"

#include "assets/sounds.hpp"
#include "assets/sprites.hpp"
#include "platform/scene.hpp"
#include "state/kestrune.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
// Steps of 0.05 from 1 land on the targets up to rounding; snapping keeps them exact.
double approach(double alpha, double step, double target) {
  double next = alpha + step;
  return feq(next, target) ? target : next;
}
}  // namespace

obj_negro::obj_negro() : Entity(kKind) {
  sprite = &spr::negro;
  xscale = yscale = 30;
  depth = -1000000;  // above every other world drawing
  frameSpeed = 0;
}

void obj_negro::onCreate() {
  dark = 0;
  alpha = 1;
  if (scene().name() != scenes::kAlbums) G(*this).volumen = 0;
}

void obj_negro::onUpdate() {
  const double target = G(*this).negrito;
  if (dark == 0) {
    if (feq(target, 0.5)) {
      if (flt(alpha, 0.5))
        alpha = approach(alpha, 0.05, 0.5);
      else if (fgt(alpha, 0.5))
        alpha = approach(alpha, -0.05, 0.5);
    } else if (feq(target, 1)) {
      if (flt(alpha, 1)) alpha = approach(alpha, 0.05, 1);
    } else if (feq(target, 0)) {
      if (fgt(alpha, 0)) alpha = approach(alpha, -0.05, 0);
    }
  } else if (flt(alpha, 1)) {
    alpha = approach(alpha, 0.005, 1);
  }
  menuMusicCheck();
}

void obj_negro::menuMusicCheck() {
  const std::string& s = scene().name();
  const bool songScreen = s == scenes::kSongs;
  if (!songScreen && s != scenes::kAlbums) return;
  Globals& g = G(*this);
  Audio& audio = game().audio();
  if (audio.isPlaying(g.menu_song)) return;
  g.volumen = 0;
  audio.play(g.menu_song, 0, true);
  if (songScreen) {
    double at = game().random().choose({20.0, 30.0, 40.0, 50.0, 60.0, 70.0});
    // A track shorter than the chosen place starts from its beginning.
    if (at >= soundDurationSeconds(g.menu_song)) at = 0;
    audio.setPosition(g.menu_song, at);
  }
}

void obj_negro::onDraw() {
  // Cover the whole view, wherever it stands and however it is turned.
  Rect r = scene().view.roomRect();
  draw().sprite(sprite, 0, r.left, r.top, xscale, yscale, 0, kWhite, alpha);
}

std::optional<double> obj_negro::field(std::string_view name) const {
  if (name == "alpha") return alpha;
  if (name == "dark") return dark;
  return std::nullopt;
}

bool gateOpen(const Scene& scene) {
  const obj_negro* f = scene.first<obj_negro>();
  return !f || feq(f->alpha, 0);
}

bool halfGateOpen(const Scene& scene) {
  const obj_negro* f = scene.first<obj_negro>();
  return f && feq(f->alpha, 0.5);
}

}  // namespace kes
