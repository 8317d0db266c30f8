#include "screens/scenes.hpp"

namespace kes {

std::vector<SceneDef> kestruneScenes() {
  // The splash moves on to the next scene in this order: the album screen.
  return {splashScene(), albumScene(), songScene(), nivelesScene(), creadorScene()};
}

std::unique_ptr<Kestrune> makeKestrune(Services services, GameConfig config) {
  return std::make_unique<Kestrune>(std::move(services), kestruneScenes(), std::move(config));
}

}  // namespace kes
