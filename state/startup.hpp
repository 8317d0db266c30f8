#pragma once
#include "state/kestrune.hpp"

namespace kes {

// Start-up: seeds the random numbers, silences the sound, gives the shared values their start
// values, starts the menu track, reads and writes back the settings file and starts the
// advertising service.
void Game_Start(Kestrune& k);

}  // namespace kes
