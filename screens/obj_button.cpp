#include "screens/obj_button.hpp"

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "state/difficulty.hpp"
#include "state/kestrune.hpp"
#include "state/scene_names.hpp"
#include "state/settings.hpp"

namespace kes {

namespace {
constexpr int kActionSlot = 0;
}

std::string nextDifficulty(const std::string& d) {
  const Difficulty* known = findDifficulty(d);
  return known ? std::string(nextOf(*known).name) : d;  // an unknown text stays as it is
}

void Dificultad_local(DrawList& dl, const Globals& g, double x, double y) {
  // A user song's figure is its chart's lane count, none without a chart.
  const UserSongRow* song = currentUserSong(g);
  const std::optional<int> d = difficultyIndex(g.dificultad);
  const int figure = song ? (d ? song->lanes[static_cast<std::size_t>(*d)] : 0) : g.nivel;
  if (song ? figure == 0 : (g.nivel < 1 || g.nivel > 10)) return;
  const DrawState saved = dl.state;
  dl.state.font = Font::Down_Hill;
  dl.state.halign = HAlign::Center;
  dl.state.valign = VAlign::Middle;
  dl.state.color = kBlack;
  dl.state.alpha = 1;
  dl.text(x, y + 8, std::to_string(figure), 0.4, 0.4, 0);
  dl.state = saved;
}

obj_button::obj_button() : BouncingControl(kKind, &spr::button, kButtonBounce) {}

void obj_button::onPointerHeld(Button) { gatedPress(); }
void obj_button::onPointerLeave() { gatedLeave(); }

void obj_button::onPointerReleased(Button b) {
  // A right click only ever presses: the button waits for a left release or for the leave.
  if (b != Button::Left) return;
  if (gate()) bounce.pop();
  // The action is not gated, so a button pressed during a fade still does its work.
  setCountdown(kActionSlot, 1);
}

void obj_button::onCountdown(int slot) {
  if (slot != kActionSlot) return;
  Kestrune& k = K(*this);
  k.g.negrito = 0;
  switch (buton) {
    case kLink:
      k.services().browser.openUrl(url, "_blank");
      break;
    case kBack:
      k.gotoScene(scenes::kAlbums);
      break;
    case kDifficulty:
      k.g.dificultad = nextDifficulty(k.g.dificultad);
      writeDifficulty(k.g, k.dataPath(kSettingsFile), &k.services().log);
      break;
    default:
      break;
  }
}

void obj_button::onUpdate() { bounceUpdate(); }

void obj_button::onDrawScreen() {
  drawImage();
  if (buton == kDifficulty && scene().name() == scenes::kSongs)
    Dificultad_local(draw(), G(*this), x, y);
}

std::optional<double> obj_button::field(std::string_view name) const {
  if (name == "buton") return buton;
  return BouncingControl::field(name);
}

}  // namespace kes
