#pragma once
// A perfect player: before each frame it presses the lane key of every awake note that the
// frame's shot will meet at the best grade, and lets the key go again in the next frame.
#include <vector>

#include "platform/input.hpp"
#include "state/kestrune.hpp"

namespace kes {

class Autoplay {
 public:
  // The key events for the coming frame, which it expects to last as long as the last one.
  std::vector<InputEvent> frameInput(Kestrune& game);

 private:
  std::vector<int> held_;  // keys pressed by the last frame's input
};

}  // namespace kes
