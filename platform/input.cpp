/*
 * Folds a frame's raw key, pointer and dialog events into held, pressed and released states.
 * Keyboard, touch and alias holds are worked out separately and merged at the end of beginFrame,
 * where a comparison with the previous frame's result gives the edges. Stamped events must go
 * through ageEvents first, because beginFrame only copies the ages it finds. The small builders at
 * the end make unstamped events.
 */
#include "platform/input.hpp"

#include <algorithm>

namespace kes {

// Held state carries over between frames, while edges and dialog answers last for one. physPressed
// remembers a press that is already over, so a key struck and let go within one frame reports
// pressed and released though it is not held at the end.
void InputState::beginFrame(const std::vector<InputEvent>& events) {
  pressed_.fill(false);
  released_.fill(false);
  leftPressed_ = leftReleased_ = rightPressed_ = rightReleased_ = false;
  osPause_ = false;
  dialogs_.clear();
  auto prevDown = down_;
  std::array<bool, key::kCount> physPressed{}, physReleased{}, aged{};
  // The age of the first event of the frame that pressed each key.
  auto noteAge = [&](int k, std::int64_t age) {
    if (aged[k]) return;
    aged[k] = true;
    pressAge_[k] = std::max<std::int64_t>(0, age);
  };
  for (const InputEvent& ev : events) {
    switch (ev.type) {
      case InputEvent::Type::KeyDown:
        if (valid(ev.code)) {
          // A repeated KeyDown for a key already held is ignored, so keyboard repeat makes no new
          // press.
          if (!physical_[ev.code]) {
            noteAge(ev.code, ev.ageMicros);
            physPressed[ev.code] = true;
            // The aliased key is pressed only if it was up when the frame began; a second key
            // leading to it while it is held adds no press.
            if (const int a = alias_[ev.code]; a >= 0 && !prevDown[a]) {
              noteAge(a, ev.ageMicros);
              physPressed[a] = true;
            }
          }
          physical_[ev.code] = true;
        }
        break;
      case InputEvent::Type::KeyUp:
        if (valid(ev.code)) {
          if (physical_[ev.code]) {
            physReleased[ev.code] = true;
            if (const int a = alias_[ev.code]; a >= 0) physReleased[a] = true;
          }
          physical_[ev.code] = false;
        }
        break;
      case InputEvent::Type::PointerDown:
      case InputEvent::Type::PointerUp:
      case InputEvent::Type::PointerMove: {
        if (ev.pointer < 0 || ev.pointer >= kPointers) break;
        auto& p = pointers_[static_cast<std::size_t>(ev.pointer)];
        p.pos = {ev.x, ev.y};
        if (ev.type == InputEvent::Type::PointerDown) {
          if (!p.down && ev.pointer == 0) leftPressed_ = true;
          p.down = true;
        } else if (ev.type == InputEvent::Type::PointerUp) {
          if (p.down && ev.pointer == 0) leftReleased_ = true;
          p.down = false;
        }
        // Comparing the touch keys before and after each event also dates a finger that slides
        // into a rectangle, not just one that lands in it.
        const auto touchedBefore = touch_;
        refreshTouchKeys();
        for (int k = 0; k < key::kCount; ++k)
          if (touch_[k] && !touchedBefore[k] && !prevDown[k]) noteAge(k, ev.ageMicros);
        // A touch that starts and ends within one frame still presses its rectangle's key.
        for (const TouchRect& r : rects_)
          if (ev.type == InputEvent::Type::PointerDown && ev.x >= r.x && ev.x < r.x + r.w &&
              ev.y >= r.y && ev.y < r.y + r.h && valid(r.key)) {
            if (!prevDown[r.key]) noteAge(r.key, ev.ageMicros);
            physPressed[r.key] = physPressed[r.key] || !prevDown[r.key];
          }
        break;
      }
      case InputEvent::Type::RightDown:
        if (!rightDown_) rightPressed_ = true;
        rightDown_ = true;
        pointers_[0].pos = {ev.x, ev.y};
        break;
      case InputEvent::Type::RightUp:
        if (rightDown_) rightReleased_ = true;
        rightDown_ = false;
        pointers_[0].pos = {ev.x, ev.y};
        break;
      case InputEvent::Type::OsPause:
        osPause_ = true;
        break;
      case InputEvent::Type::DialogResult:
        dialogs_.push_back({ev.dialogId, ev.ok, ev.text});
        break;
    }
  }
  leftDown_ = pointers_[0].down;
  // Needed even without pointer events: a rectangle added since the last frame may already lie
  // under a held pointer.
  refreshTouchKeys();
  pressedList_.clear();
  releasedList_.clear();
  // Aliases are followed one step only: with 1 to 2 and 2 to 3, holding key 1 holds 2 but not 3.
  std::array<bool, key::kCount> aliased{};
  for (int k = 0; k < key::kCount; ++k)
    if (physical_[k] && alias_[k] >= 0) aliased[alias_[k]] = true;
  for (int k = 0; k < key::kCount; ++k) {
    bool now = physical_[k] || touch_[k] || aliased[k];
    pressed_[k] = (now && !prevDown[k]) || physPressed[k];
    // A press that no event caused, such as an alias set while its key was already held, gets age
    // 0.
    if (!aged[k]) pressAge_[k] = 0;
    // A release needs the key up at the end: one let go and struck again within the frame reports
    // a new press and no release.
    released_[k] = (!now && prevDown[k]) || (physReleased[k] && !now);
    down_[k] = now;
    if (pressed_[k]) pressedList_.push_back(k);
    if (released_[k]) releasedList_.push_back(k);
  }
}

// Rebuilds every touch key from the current pointers, so two fingers on one key hold it until both
// leave. The right and bottom edges are outside: with x 0 and w 100, 99.9 counts and 100 does not.
void InputState::refreshTouchKeys() {
  touch_.fill(false);
  for (const TouchRect& r : rects_) {
    if (!valid(r.key)) continue;
    for (const auto& p : pointers_)
      if (p.down && p.pos.x >= r.x && p.pos.x < r.x + r.w && p.pos.y >= r.y && p.pos.y < r.y + r.h)
        touch_[r.key] = true;
  }
}

// Call it after beginFrame, which clears the releases. down_ stays as it is, and the sorted insert
// keeps the list in key-code order.
void InputState::simulateKeyRelease(int code) {
  if (!valid(code) || released_[code]) return;
  released_[code] = true;
  releasedList_.insert(std::lower_bound(releasedList_.begin(), releasedList_.end(), code), code);
}

void InputState::setKeyAliases(const std::vector<std::pair<int, int>>& aliases) {
  clearKeyAliases();
  for (const auto& [from, to] : aliases)
    if (valid(from) && valid(to) && from != to) alias_[from] = to;
}

// down_ is not touched here, so keys held only by touch report their release in the next
// beginFrame.
void InputState::clearTouchRects() {
  rects_.clear();
  refreshTouchKeys();
}

// With a frame start of 1,000,000, a stamp of 900,000 gives age 100,000; a stamp of 700,000 gives
// 300,000, over the bound, so it becomes 0 and is counted. A stamp later than the frame start also
// gives 0.
int ageEvents(std::vector<InputEvent>& events, std::int64_t frameStartMicros) {
  int clamped = 0;
  for (InputEvent& e : events) {
    if (e.stampMicros != 0)
      e.ageMicros = std::max<std::int64_t>(0, frameStartMicros - e.stampMicros);
    if (e.ageMicros < 0) e.ageMicros = 0;
    if (e.ageMicros > kMaxInputAgeMicros) {
      e.ageMicros = 0;
      ++clamped;
    }
  }
  return clamped;
}

InputEvent keyDown(int code) {
  InputEvent e;
  e.type = InputEvent::Type::KeyDown;
  e.code = code;
  return e;
}
InputEvent keyUp(int code) {
  InputEvent e;
  e.type = InputEvent::Type::KeyUp;
  e.code = code;
  return e;
}
InputEvent pointerDown(double x, double y, int pointer) {
  InputEvent e;
  e.type = InputEvent::Type::PointerDown;
  e.x = x;
  e.y = y;
  e.pointer = pointer;
  return e;
}
InputEvent pointerUp(double x, double y, int pointer) {
  InputEvent e = pointerDown(x, y, pointer);
  e.type = InputEvent::Type::PointerUp;
  return e;
}
InputEvent pointerMove(double x, double y, int pointer) {
  InputEvent e = pointerDown(x, y, pointer);
  e.type = InputEvent::Type::PointerMove;
  return e;
}

}  // namespace kes
