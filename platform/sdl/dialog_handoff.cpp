/*
 * Keeps a record of what the game believes is held and releases it when the dialog opens. Each
 * frame's events go through note(); before() and after() then bracket the step that may open the
 * box, and after() appends the releases only on a change from closed to open.
 */
#include "platform/sdl/dialog_handoff.hpp"

#include <algorithm>

#include "platform/sdl/dialog.hpp"
#include "platform/sdl/input_sdl.hpp"

namespace kes {

void HeldInput::note(const InputEvent& e) {
  using T = InputEvent::Type;
  // Clamping keeps the index inside the arrays, whatever pointer number arrives.
  const int p = std::clamp(e.pointer, 0, InputState::kPointers - 1);
  switch (e.type) {
    case T::KeyDown:
      if (e.code >= 0 && e.code < key::kCount) keys_[e.code] = true;
      break;
    case T::KeyUp:
      if (e.code >= 0 && e.code < key::kCount) keys_[e.code] = false;
      break;
    case T::PointerDown:
      pointers_[p] = true;
      at_[p] = {e.x, e.y};
      break;
    case T::PointerMove:
      at_[p] = {e.x, e.y};
      break;
    case T::PointerUp:
      pointers_[p] = false;
      break;
    case T::RightDown:
      right_ = true;
      break;
    case T::RightUp:
      right_ = false;
      break;
    default:
      break;
  }
}

void HeldInput::releaseAll(std::vector<InputEvent>& out) {
  for (int k = 0; k < key::kCount; ++k)
    if (keys_[k]) {
      InputEvent e;
      e.type = InputEvent::Type::KeyUp;
      e.code = k;
      out.push_back(e);
    }
  for (int p = 0; p < InputState::kPointers; ++p)
    if (pointers_[p]) {
      InputEvent e;
      e.type = InputEvent::Type::PointerUp;
      e.pointer = p;
      e.x = at_[p].x;
      e.y = at_[p].y;
      out.push_back(e);
    }
  // The right button has no recorded position of its own, so its release uses pointer 0's last
  // one.
  if (right_) {
    InputEvent e;
    e.type = InputEvent::Type::RightUp;
    e.x = at_[0].x;
    e.y = at_[0].y;
    out.push_back(e);
  }
  *this = HeldInput{};
}

void DialogHandOff::note(const std::vector<InputEvent>& events) {
  for (const InputEvent& e : events) held_.note(e);
}

void DialogHandOff::before() {
  if (dialog_) wasOpen_ = dialog_->active();
}

void DialogHandOff::after(std::vector<InputEvent>& out) {
  // A box already open at before() had its releases sent earlier.
  if (!dialog_ || !dialog_->active() || wasOpen_) return;
  held_.releaseAll(out);
  std::vector<InputEvent> fingers;  // already among the releases above
  // Called for its side effect: it frees the finger slots, and its duplicate releases are thrown
  // away.
  input_.releaseFingers(fingers);
  wasOpen_ = true;
}

}  // namespace kes
