// The splash: a jittering logo over its reflection, the title and the prompt; a tap fades to
// black and moves on to the album screen.
#include "screens/obj_logo.hpp"
#include "screens/scenes.hpp"
#include "state/startup.hpp"

namespace kes {

SceneDef splashScene() {
  SceneDef d;
  d.name = "rm_valores";
  // The reflection stands close enough under the logo that their boxes overlap at every
  // jitter scale, so it keeps following the logo.
  d.place<obj_logo>(360, 640, [](obj_logo& e) { e.depth -= 1; });
  d.place<obj_logo>(360, 920);
  // The prompt's own image is a small emblem above the "Tap" text.
  d.place<obj_logo>(360, 1340, [](obj_logo& e) {
    e.depth = 2;
    e.xscale = e.yscale = 0.3;
  });
  d.creationCode = [](Game& g) {
    Game_Start(K(g));
    g.setTargetFps(60);
  };
  return d;
}

}  // namespace kes
