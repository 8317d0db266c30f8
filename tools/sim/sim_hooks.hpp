#pragma once
// What the simulator takes from the rest of the game: the autoplay bot, the judgement tally
// and the screenshot renderer.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/draw.hpp"
#include "platform/input.hpp"
#include "state/kestrune.hpp"

namespace kes::sim {

class AutoplayHook {
 public:
  virtual ~AutoplayHook() = default;
  virtual std::vector<InputEvent> frameInput(Kestrune& game) = 0;
};

std::unique_ptr<AutoplayHook> makeAutoplay();
// Counts of judgement signs 0-4 in the level so far, or nullopt outside the play scene.
std::optional<std::array<int, 5>> gradeCounts(Kestrune& game);
bool saveScreenshot(const DrawList& dl, const std::string& path, const std::string& assetDir,
                    std::string& error);

}  // namespace kes::sim
