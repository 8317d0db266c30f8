// Scene layout and creation code (to be laid out).
#include "screens/scenes.hpp"
#include "state/startup.hpp"

namespace kes {

SceneDef songScene() {
  SceneDef d;
  d.name = "rm_menu";
  d.creationCode = [](Game& g) { g.setTargetFps(60); };
  return d;
}

}  // namespace kes
