#pragma once
// The menu screens' layouts and creation code.
#include <optional>

#include "platform/scene.hpp"
#include "state/globals.hpp"

namespace kes {

SceneDef splashScene();  // rm_valores
SceneDef albumScene();   // rm_Albunes
SceneDef songScene();    // rm_menu

// Whether the menu screen shown acts on a tap now: the splash until its prompt is tapped; the
// album and song screens while their fader is clear and no control's action (an arrow's change,
// a cover's fade out) is under way. Nothing on other screens. What the browser tests wait on
// before each tap, so that none lands on a screen it was not meant for.
std::optional<bool> menuTakesTaps(const Scene& scene, const Globals& g);

}  // namespace kes
