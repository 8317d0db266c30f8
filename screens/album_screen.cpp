// Scene layout and creation code (to be laid out).
#include "screens/scenes.hpp"
#include "state/startup.hpp"

namespace kes {

SceneDef albumScene() {
  SceneDef d;
  d.name = "rm_Albunes";
  d.creationCode = [](Game& g) { g.setTargetFps(60); };
  return d;
}

}  // namespace kes
