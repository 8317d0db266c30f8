#pragma once
// The menu screens' layouts and creation code.
#include "platform/scene.hpp"

namespace kes {

SceneDef splashScene();  // rm_valores
SceneDef albumScene();   // rm_Albunes
SceneDef songScene();    // rm_menu

}  // namespace kes
