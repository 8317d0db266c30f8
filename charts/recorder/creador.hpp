#pragma once
// The chart recorder scene's layout and creation code.
#include "platform/scene.hpp"

namespace kes {

SceneDef creadorScene();  // Creador

}  // namespace kes
