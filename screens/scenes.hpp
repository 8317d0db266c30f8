#pragma once
// The game's scenes in their order, and the game put together.
#include <memory>
#include <vector>

#include "platform/scene.hpp"
#include "state/kestrune.hpp"

namespace kes {

// rm_valores, rm_Albunes, rm_menu, Niveles, Creador.
std::vector<SceneDef> kestruneScenes();
std::unique_ptr<Kestrune> makeKestrune(Services services, GameConfig config = {});

// Each screen's layout and creation code.
SceneDef splashScene();  // rm_valores
SceneDef albumScene();   // rm_Albunes
SceneDef songScene();    // rm_menu
SceneDef nivelesScene();  // Niveles (play/)
SceneDef creadorScene();  // Creador (charts/)

}  // namespace kes
