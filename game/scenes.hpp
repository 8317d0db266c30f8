#pragma once
// The game put together: its scenes in their order, on the services a program wires.
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/media.hpp"
#include "platform/scene.hpp"
#include "platform/services.hpp"
#include "state/kestrune.hpp"

namespace kes {

// rm_valores, rm_Albunes, rm_menu, Niveles, Creador.
std::vector<SceneDef> kestruneScenes();
std::unique_ptr<Kestrune> makeKestrune(Services services, GameConfig config = {});

// The services a program hands the game, gathered in one place for the window and the
// headless host alike.
Services wireServices(Audio& audio, Browser& browser, TextDialog& dialog, Ads& ads, Clock& clock,
                      EventLog& log, std::filesystem::path dataDir);

// The game's art for a renderer: each sprite drawn by its recipe, whole or a frame alone.
SpriteSource gameSpriteSource();
SpriteFrameSource gameSpriteFrameSource();

}  // namespace kes
