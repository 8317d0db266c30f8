/*
 * Stays unseen while alpha is 0, as creation leaves it; once alpha is raised, each drawing darkens
 * the screen a little more and writes the result on top. Separately, a countdown polls the
 * completion sound and, when that is over, shows the advertisement and changes scene.
 */
#include "play/obj_gg.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "assets/sounds.hpp"
#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "state/kestrune.hpp"
#include "state/outline.hpp"
#include "state/scene_names.hpp"

namespace kes {

void obj_gg::onCreate() {
  alpha = 0;
  alpha_lal = 0;
}

void obj_gg::onCountdown(int) {
  if (game().audio().isPlaying(snd_gg)) {
    setCountdown(0, 1);
    // Sets itself again for as long as the sound plays, so the wait follows the sound's real
    // length.
    return;
  }
  game().services().ads.showInterstitial();
  game().gotoScene(scenes::kSongs);
}

std::string bannerText(const std::string& dificultad, double puntaje) {
  char score[48];
  std::snprintf(score, sizeof score, "%.0f", std::round(puntaje));
  return "LEVEL COMPLETED!#DIFICULT: " + dificultad + "#SCORE: " + score;
}

void obj_gg::onDrawScreen() {
  if (!fgt(alpha, 0)) return;
  const Globals& g = G(*this);
  // The black is full after 200 ticks; the field itself runs on past 1, and only the drawn opacity
  // is capped.
  alpha_lal += 0.005 * g.delta_factor;
  DrawList& dl = draw();
  dl.sprite(&spr::negro, 0, 0, 0, 50, 50, 0, kBlack, std::min(alpha_lal, 1.0));
  setCentredText(dl, 1);
  draw_text_outline(dl, 360, 800, bannerText(g.dificultad, g.puntaje), 4, kBlack, 20, 0.9, 0.9, 0);
}

std::optional<double> obj_gg::field(std::string_view name) const {
  if (name == "alpha") return alpha;
  if (name == "alpha_lal") return alpha_lal;
  return std::nullopt;
}

}  // namespace kes
