#pragma once
// The play scene's layout and creation code.
#include "platform/scene.hpp"

namespace kes {

SceneDef nivelesScene();  // Niveles

}  // namespace kes
