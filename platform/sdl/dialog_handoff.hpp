#pragma once
// The calibration dialog takes the keyboard and the pointer while it is open: whatever the
// game was told is held when it opens would stay held in the game (a stuck lane), since the
// releases go to the dialog. The hand-off lets go of all of it in the game as the box opens.
#include <array>
#include <vector>

#include "platform/input.hpp"

namespace kes {

class SdlTextDialog;
class SdlInput;

// What the game has been told is held.
class HeldInput {
 public:
  void note(const InputEvent& e);
  // Releases of everything held, appended to out; nothing is held afterwards.
  void releaseAll(std::vector<InputEvent>& out);

 private:
  std::array<bool, key::kCount> keys_{};
  std::array<bool, InputState::kPointers> pointers_{};
  std::array<Point, InputState::kPointers> at_{};
  bool right_ = false;
};

// Watches the events the game is given and the dialog around whatever may open it.
class DialogHandOff {
 public:
  DialogHandOff(SdlTextDialog* dialog, SdlInput& input) : dialog_(dialog), input_(input) {}
  // The events the game is given this frame.
  void note(const std::vector<InputEvent>& events);
  // Before something that may open the dialog (the game's step, the queued requests).
  void before();
  // After it: when the dialog has just opened, the releases of everything held go into out
  // and the window forgets its fingers, whose lifting the dialog now takes.
  void after(std::vector<InputEvent>& out);

 private:
  SdlTextDialog* dialog_;  // null: no dialog, nothing to hand off
  SdlInput& input_;
  HeldInput held_;
  bool wasOpen_ = false;
};

}  // namespace kes
