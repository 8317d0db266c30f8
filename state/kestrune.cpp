#include "state/kestrune.hpp"

namespace kes {

Kestrune::Kestrune(Services services, std::vector<SceneDef> scenes, GameConfig cfg)
    : Game(std::move(services), std::move(scenes)), config(std::move(cfg)) {}

Records* Globals::recordsFor(const std::string& difficulty) {
  if (difficulty == "EASY") return &pianorecord1;
  if (difficulty == "HARD") return &pianorecord2;
  if (difficulty == "INSANE") return &pianorecord3;
  return nullptr;
}

}  // namespace kes
