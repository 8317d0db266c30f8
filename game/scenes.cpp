#include "game/scenes.hpp"

#include "charts/recorder/creador.hpp"
#include "play/niveles.hpp"
#include "screens/menu_focus.hpp"
#include "screens/menus.hpp"

namespace kes {

std::vector<SceneDef> kestruneScenes() {
  // The pause menu is worked by keys and controllers as the menus are; the play scene sits
  // below the menus' focus, so it is placed here.
  SceneDef niveles = nivelesScene();
  niveles.place<MenuFocus>(0, 0);
  // The splash moves on to the next scene in this order: the album screen.
  return {splashScene(), albumScene(), songScene(), std::move(niveles), creadorScene()};
}

std::unique_ptr<Kestrune> makeKestrune(Services services, GameConfig config) {
  return std::make_unique<Kestrune>(std::move(services), kestruneScenes(), std::move(config));
}

Services wireServices(Audio& audio, Browser& browser, TextDialog& dialog, Ads& ads, Clock& clock,
                      EventLog& log, std::filesystem::path dataDir) {
  return Services{audio, browser, dialog, ads, clock, log, std::move(dataDir)};
}

}  // namespace kes
