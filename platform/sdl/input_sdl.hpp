#pragma once
// SDL events to the game's input events: keys by the game's codes, the mouse and up to ten
// fingers as pointers in logical screen coordinates, and the operating system's pauses.
#include <SDL.h>

#include <array>
#include <vector>

#include "platform/input.hpp"
#include "platform/sdl/letterbox.hpp"

namespace kes {

// The game's key code for an SDL key, or -1 for keys the game does not know.
int gameKeyCode(SDL_Keycode k);

class SdlInput {
 public:
  // Appends the game events for one SDL event. The letterbox maps fingers to the screen;
  // mouse coordinates arrive already in logical coordinates (the renderer's logical size).
  void translate(const SDL_Event& e, const Letterbox& box, std::vector<InputEvent>& out);
  // Forgets every finger (a dialog took the pointer, the window lost focus).
  void releaseFingers(std::vector<InputEvent>& out);

 private:
  int pointerForFinger(SDL_FingerID id, bool allocate);
  static constexpr int kFingers = InputState::kPointers;
  struct FingerSlot {
    bool used = false;
    SDL_FingerID id = 0;
    Point last;
  };
  std::array<FingerSlot, kFingers> fingers_{};
};

}  // namespace kes
