#pragma once
// The Kestrune: the platform's Game plus the shared values and the game's configuration.
#include <memory>

#include "platform/entity.hpp"
#include "platform/game.hpp"
#include "state/config.hpp"
#include "state/globals.hpp"

namespace kes {

class Kestrune : public Game {
 public:
  Kestrune(Services services, std::vector<SceneDef> scenes, GameConfig cfg);
  Globals g;
  GameConfig config;
  // The player's song library, when the program has one.
  UserSongs* songs = nullptr;
  // Where data.ini lives; empty when the game has no data folder (it then saves nothing, and
  // never falls back on the folder it was started in).
  std::filesystem::path dataPath(const std::string& file) const {
    const auto& dir = services().dataDir;
    return dir.empty() ? std::filesystem::path() : dir / file;
  }
};

// The shared values, from any entity of the game.
inline Kestrune& K(const Entity& e) { return static_cast<Kestrune&>(e.game()); }
inline Globals& G(const Entity& e) { return K(e).g; }
inline Kestrune& K(Game& game) { return static_cast<Kestrune&>(game); }
inline Globals& G(Game& game) { return K(game).g; }

}  // namespace kes
