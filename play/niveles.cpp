// Scene layout and creation code (to be laid out).
#include "screens/scenes.hpp"
#include "state/startup.hpp"

namespace kes {

SceneDef nivelesScene() {
  SceneDef d;
  d.name = "Niveles";
  d.creationCode = [](Game& g) { g.setTargetFps(900); };
  return d;
}

}  // namespace kes
