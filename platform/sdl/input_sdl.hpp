#pragma once
// SDL events to the game's input events: keys by the game's codes, the mouse and up to ten
// fingers as pointers in logical screen coordinates, and the operating system's pauses.
#include <SDL.h>

#include <array>
#include <map>
#include <vector>

#include "platform/input.hpp"
#include "platform/sdl/letterbox.hpp"
#include "platform/sdl/sdl_owners.hpp"

namespace kes {

// The game's key code for an SDL key, or -1 for keys the game does not know.
int gameKeyCode(SDL_Keycode k);
// The game's key code for a game controller's button (the D-pad as the arrows), or -1.
int padKeyCode(SDL_GameControllerButton b);

// When an SDL event happened on the monotonic clock: its time stamp (SDL's milliseconds, which
// wrap after 49 days) taken back from the moment nowMs of the same clock, which is nowMicros.
// A stamp from after nowMs, or older than ten seconds (one made up by hand), reads as now.
std::int64_t sdlEventMicros(Uint32 stampMs, Uint32 nowMs, std::int64_t nowMicros);

class SdlInput {
 public:
  // Appends the game events for one SDL event, stamped with its moment on the monotonic clock
  // (monotonicMicros). The letterbox maps fingers to the screen; mouse coordinates arrive
  // already in logical coordinates (the renderer's logical size).
  void translate(const SDL_Event& e, const Letterbox& box, std::vector<InputEvent>& out);
  // Forgets every finger (a dialog took the pointer, the window lost focus).
  void releaseFingers(std::vector<InputEvent>& out);

 private:
  void translateEvent(const SDL_Event& e, const Letterbox& box, std::vector<InputEvent>& out);
  int pointerForFinger(SDL_FingerID id, bool allocate);
  // A stick's axis as the arrows: pushed past the press point is a press, back under the
  // release point a release.
  void stick(int axis, int value, std::vector<InputEvent>& out);
  std::map<SDL_JoystickID, ControllerPtr> controllers_;
  std::array<int, 2> stickKey_{-1, -1};  // the arrow each stick axis holds, x and y
  static constexpr int kFingers = InputState::kPointers;
  struct FingerSlot {
    bool used = false;
    SDL_FingerID id = 0;
    Point last;
  };
  std::array<FingerSlot, kFingers> fingers_{};
};

}  // namespace kes
