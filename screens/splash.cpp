// Scene layout and creation code (to be laid out).
#include "screens/scenes.hpp"
#include "state/startup.hpp"

namespace kes {

SceneDef splashScene() {
  SceneDef d;
  d.name = "rm_valores";
  d.creationCode = [](Game& g) {
    Game_Start(K(g));
    g.setTargetFps(60);
  };
  return d;
}

}  // namespace kes
