// Scene layout and creation code (to be laid out).
#include "screens/scenes.hpp"
#include "state/startup.hpp"

namespace kes {

SceneDef creadorScene() {
  SceneDef d;
  d.name = "Creador";
  d.creationCode = [](Game& g) { g.setTargetFps(60); };
  return d;
}

}  // namespace kes
