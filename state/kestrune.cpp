/*
 * Passes the constructor's parts on to the base class and the configuration, and finds a
 * difficulty's record array.
 */
#include "state/kestrune.hpp"

#include <array>
#include <cstddef>

#include "state/difficulty.hpp"

namespace kes {

Kestrune::Kestrune(Services services, std::vector<SceneDef> scenes, GameConfig cfg)
    : Game(std::move(services), std::move(scenes)), config(std::move(cfg)) {}

Records* Globals::recordsFor(const std::string& difficulty) {
  const Difficulty* d = findDifficulty(difficulty);
  if (!d) return nullptr;
  const std::array<Records*, 3> arrays{&pianorecord1, &pianorecord2, &pianorecord3};
  // The array order must follow Difficulty::index: "HARD" has 1 and gets pianorecord2.
  return arrays[static_cast<std::size_t>(d->index)];
}

}  // namespace kes
