// The song screen: the level's cover between the arrows with the mode toggle under it, the title
// and difficulty above, a row of buttons and the record line below.
#include "platform/game.hpp"
#include "play/obj_linea.hpp"
#include "screens/calibra.hpp"
#include "screens/decorations.hpp"
#include "screens/fader/obj_negro.hpp"
#include "screens/menu_focus.hpp"
#include "screens/menus.hpp"
#include "screens/obj_button.hpp"
#include "screens/obj_flecha.hpp"
#include "screens/obj_gamemodes.hpp"
#include "screens/obj_portadas.hpp"
#include "state/config.hpp"
#include "state/kestrune.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
constexpr double kCoverY = 690;
constexpr double kArrowY = 1090;  // below the cover's reach, so their boxes never overlap it
constexpr double kButtonRowY = 1290;
}  // namespace

SceneDef songScene() {
  SceneDef d;
  d.name = scenes::kSongs;
  d.place<obj_portadas>(360, kCoverY, [](obj_portadas& c) { c.buton = CoverControl::kActs; });
  d.place<obj_linea>(360, 165, [](obj_linea& l) { l.xd = obj_linea::kDifficultyLabel; });
  d.place<obj_linea>(360, 45, [](obj_linea& l) { l.xd = obj_linea::kTitleLabel; });
  d.place<obj_button>(85, 300, [](obj_button& b) {
    b.buton = obj_button::kBack;
    b.frame = 4;
  });
  d.place<obj_flecha>(630, kArrowY, [](obj_flecha& a) { a.frame = 1; });
  d.place<obj_button>(135, kButtonRowY, [](obj_button& b) { b.buton = obj_button::kDifficulty; });
  d.place<obj_button>(435, kButtonRowY, [](obj_button& b) {
    b.buton = obj_button::kLink;
    b.frame = 1;
    b.url = K(b).config.socialUrl;
  });
  d.place<obj_button>(585, kButtonRowY, [](obj_button& b) {
    b.buton = obj_button::kLink;
    b.frame = 6;
    b.url = K(b).config.videoUrl;
  });
  d.place<obj_flecha>(90, kArrowY);
  d.place<obj_gamemodes>(360, kArrowY);
  d.place<Calibra>(285, kButtonRowY);
  d.place<obj_deco_gamemode_2>(360, 1475, [](obj_deco_gamemode_2& e) {
    e.yscale = 0.6;
    e.alpha = 0.85;
  });
  d.place<obj_esquina>(0, 1400);
  d.place<obj_esquina>(720, 1400, [](obj_esquina& e) { e.xscale = -1; });
  d.place<MenuFocus>(0, 0);
  // Last, so that the music check sees the track the arrows looked up in the same frame.
  d.place<obj_negro>(0, 0);
  d.creationCode = [](Game& game) {
    game.audio().stopAll();
    G(game).negrito = 0;
    game.draw().screenWidth = 720;
    game.draw().screenHeight = 1600;
    game.services().ads.loadInterstitial();
    game.setTargetFps(60);
  };
  return d;
}

}  // namespace kes
