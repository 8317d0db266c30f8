// The splash: a jittering logo over its reflection, the title and the prompt; a tap fades to
// black and moves on to the album screen.
#include "screens/menu_focus.hpp"
#include "screens/menus.hpp"
#include "screens/obj_logo.hpp"
#include "state/scene_names.hpp"
#include "state/startup.hpp"

namespace kes {

SceneDef splashScene() {
  SceneDef d;
  d.name = scenes::kSplash;
  // The reflection stands close enough under the logo that their boxes overlap at every
  // jitter scale, so it keeps following the logo.
  d.place<obj_logo>(360, 640, [](obj_logo& e) { e.depth -= 1; });
  d.place<obj_logo>(360, 920);
  // The prompt draws the splash image like the others; it stands above the top edge, where that
  // image does not show as a stray second logo. Its texts go by screen position.
  d.place<obj_logo>(360, -400, [](obj_logo& e) { e.depth = 2; });
  d.place<MenuFocus>(0, 0);
  d.creationCode = [](Game& g) {
    Game_Start(K(g));
    g.setTargetFps(60);
  };
  return d;
}

}  // namespace kes
