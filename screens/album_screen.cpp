// The album screen: the album cover between the arrows, the album's name above it, the prompt
// below and a row of link buttons.
#include "platform/game.hpp"
#include "play/obj_linea.hpp"
#include "screens/fader/obj_negro.hpp"
#include "screens/menu_focus.hpp"
#include "screens/menus.hpp"
#include "screens/obj_button.hpp"
#include "screens/obj_flecha.hpp"
#include "screens/obj_portadas.hpp"
#include "state/config.hpp"
#include "state/kestrune.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
constexpr double kCoverY = 690;
constexpr double kArrowY = 1090;  // below the cover's reach, so their boxes never overlap it
constexpr double kLinkRowY = 1330;

// A link button whose address comes from the shipped configuration.
SceneDef& placeLink(SceneDef& d, double x, int icon, std::string GameConfig::*link) {
  return d.place<obj_button>(x, kLinkRowY, [icon, link](obj_button& b) {
    b.buton = obj_button::kLink;
    b.frame = icon;
    b.url = K(b).config.*link;
  });
}
}  // namespace

SceneDef albumScene() {
  SceneDef d;
  d.name = scenes::kAlbums;
  d.place<obj_portadas_2>(360, kCoverY, [](obj_portadas_2& c) { c.buton = CoverControl::kActs; });
  d.place<obj_linea>(360, 1570, [](obj_linea& l) { l.xd = obj_linea::kPrompt; });
  d.place<obj_linea>(360, 45, [](obj_linea& l) { l.xd = obj_linea::kAlbumName; });
  placeLink(d, 135, 1, &GameConfig::socialUrl);
  placeLink(d, 285, 0, &GameConfig::storeGameUrl);
  placeLink(d, 435, 6, &GameConfig::videoUrl);
  d.place<obj_flecha>(630, kArrowY, [](obj_flecha& a) { a.frame = 1; });
  placeLink(d, 585, 5, &GameConfig::webUrl);
  d.place<obj_flecha>(90, kArrowY);
  d.place<MenuFocus>(0, 0);
  // Last, so that the music check sees the track the arrows looked up in the same frame.
  d.place<obj_negro>(0, 0);
  d.creationCode = [](Game& game) {
    G(game).negrito = 0;
    game.draw().screenWidth = 720;
    game.draw().screenHeight = 1600;
    game.audio().stopAll();
    game.services().ads.loadInterstitial();
    game.setTargetFps(60);
  };
  return d;
}

}  // namespace kes
