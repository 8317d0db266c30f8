/*
 * Turns SDL events into the game's input events. translate() passes each one to translateEvent(),
 * which appends zero or more events, and then stamps the new ones with the time the input
 * happened. Fingers, the stick and open controllers keep state between calls, so events must come
 * in the order SDL delivers them. A finger holds its slot from touch to lift, and the stick
 * remembers which arrow key it is pressing.
 */
#include "platform/sdl/input_sdl.hpp"

#include "platform/sdl/mixer_device.hpp"

namespace kes {

int gameKeyCode(SDL_Keycode k) {
  // SDL's letter codes are lowercase ASCII and the game's are uppercase: SDLK_c is two past SDLK_a
  // and becomes 'C', 67. Keys without a game code return -1, which translateEvent() drops.
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + static_cast<int>(k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + static_cast<int>(k - SDLK_0);
  switch (k) {
    case SDLK_SPACE:
      return key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_RETURN2:
      return key::Enter;
    case SDLK_BACKSPACE:
    case SDLK_AC_BACK:
      return key::Backspace;  // the phone's back key arrives as Backspace
    case SDLK_ESCAPE:
      return key::Escape;
    case SDLK_LEFT:
      return key::Left;
    case SDLK_RIGHT:
      return key::Right;
    case SDLK_UP:
      return key::Up;
    case SDLK_DOWN:
      return key::Down;
    default:
      return -1;
  }
}

// The D-pad shares its codes with the arrow keys, so the game cannot tell them apart.
int padKeyCode(SDL_GameControllerButton b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return key::PadA;
    case SDL_CONTROLLER_BUTTON_B:
      return key::PadB;
    case SDL_CONTROLLER_BUTTON_X:
      return key::PadX;
    case SDL_CONTROLLER_BUTTON_Y:
      return key::PadY;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return key::PadLeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return key::PadRightShoulder;
    case SDL_CONTROLLER_BUTTON_START:
      return key::PadStart;
    case SDL_CONTROLLER_BUTTON_BACK:
      return key::PadBack;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return key::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return key::Right;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return key::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return key::Down;
    default:
      return -1;
  }
}

void SdlInput::stick(int axis, int value, std::vector<InputEvent>& out) {
  // Two thresholds stop a stick near the limit from chattering: 21000 presses Right, 15000 keeps
  // it held, and 9000 lets it go.
  constexpr int kPressAt = 20000, kReleaseUnder = 10000;  // of 32767, with room to rest
  const std::size_t i = axis == SDL_CONTROLLER_AXIS_LEFTX ? 0 : 1;
  const int held = stickKey_[i];
  // Between the thresholds no branch below applies, and the held key stays as it is.
  int want = held;
  if (value <= -kPressAt)
    want = i == 0 ? key::Left : key::Up;
  else if (value >= kPressAt)
    want = i == 0 ? key::Right : key::Down;
  else if (value > -kReleaseUnder && value < kReleaseUnder)
    want = -1;
  if (want == held) return;
  // The old key goes up before the new one goes down, so a flick from left to right gives Left up,
  // then Right down.
  if (held >= 0) out.push_back(keyUp(held));
  if (want >= 0) out.push_back(keyDown(want));
  stickKey_[i] = want;
}

int SdlInput::pointerForFinger(SDL_FingerID id, bool allocate) {
  // Known fingers are looked up first, so a finger keeps its pointer number while it is down.
  for (int i = 0; i < kFingers; ++i)
    if (fingers_[i].used && fingers_[i].id == id) return i;
  // Only a touch may claim a slot. A move or lift from an unknown finger gets -1 and is dropped,
  // as happens after releaseFingers().
  if (!allocate) return -1;
  // The lowest free slot is taken: with 0 and 1 in use, lifting 0 gives the next finger 0.
  for (int i = 0; i < kFingers; ++i)
    if (!fingers_[i].used) {
      fingers_[i].used = true;
      fingers_[i].id = id;
      return i;
    }
  return -1;  // an eleventh finger is ignored
}

void SdlInput::releaseFingers(std::vector<InputEvent>& out) {
  for (int i = 0; i < kFingers; ++i) {
    if (!fingers_[i].used) continue;
    InputEvent ev;
    ev.type = InputEvent::Type::PointerUp;
    ev.pointer = i;
    // No lift event supplies a position here, so the last one seen stands in.
    ev.x = fingers_[i].last.x;
    ev.y = fingers_[i].last.y;
    out.push_back(ev);
    fingers_[i] = {};
  }
}

std::int64_t sdlEventMicros(Uint32 stampMs, Uint32 nowMs, std::int64_t nowMicros) {
  // A stamp of 4294967290 read at 10 gives 16 ms, so the result is nowMicros - 16000.
  const Uint32 ago = nowMs - stampMs;  // unsigned: right across the wrap
  // A stamp slightly ahead of now wraps to a huge age; that, like anything older than ten seconds,
  // counts as happening now.
  if (ago > 10'000) return nowMicros;
  return nowMicros - static_cast<std::int64_t>(ago) * 1000;
}

void SdlInput::translate(const SDL_Event& e, const Letterbox& box, std::vector<InputEvent>& out) {
  // The caller's vector may already hold events; only those added from here on get this stamp.
  const std::size_t first = out.size();
  translateEvent(e, box, out);
  if (out.size() == first) return;
  // Both clocks are read together, so the age in SDL's milliseconds can be taken off the
  // microsecond clock. Two events from one stick flick share the stamp.
  const std::int64_t at = sdlEventMicros(e.common.timestamp, SDL_GetTicks(), monotonicMicros());
  for (std::size_t i = first; i < out.size(); ++i) out[i].stampMicros = at;
}

void SdlInput::translateEvent(const SDL_Event& e, const Letterbox& box,
                              std::vector<InputEvent>& out) {
  InputEvent ev;
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      if (e.key.repeat) return;  // a held key is one press
      int code = gameKeyCode(e.key.keysym.sym);
      if (code < 0) return;
      ev.type = e.type == SDL_KEYDOWN ? InputEvent::Type::KeyDown : InputEvent::Type::KeyUp;
      ev.code = code;
      out.push_back(ev);
      return;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      // Without this a tap would press twice, once as a finger and once as SDL's imitation mouse.
      if (e.button.which == SDL_TOUCH_MOUSEID) return;  // fingers come on their own
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      if (e.button.button == SDL_BUTTON_LEFT)
        ev.type = down ? InputEvent::Type::PointerDown : InputEvent::Type::PointerUp;
      else if (e.button.button == SDL_BUTTON_RIGHT)
        ev.type = down ? InputEvent::Type::RightDown : InputEvent::Type::RightUp;
      else
        return;
      ev.x = e.button.x;
      ev.y = e.button.y;
      out.push_back(ev);
      return;
    }
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID) return;
      ev.type = InputEvent::Type::PointerMove;
      ev.x = e.motion.x;
      ev.y = e.motion.y;
      out.push_back(ev);
      return;
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: {
      int p = pointerForFinger(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
      if (p < 0) return;
      // SDL gives finger positions as fractions of the window, so the letterbox has to map them to
      // the screen.
      Point at = box.fromNormalized(e.tfinger.x, e.tfinger.y);
      ev.type = e.type == SDL_FINGERDOWN ? InputEvent::Type::PointerDown
                : e.type == SDL_FINGERUP ? InputEvent::Type::PointerUp
                                         : InputEvent::Type::PointerMove;
      ev.pointer = p;
      ev.x = at.x;
      ev.y = at.y;
      fingers_[p].last = at;
      // The slot is freed only after ev has its number and position; the next finger down may
      // reuse it.
      if (e.type == SDL_FINGERUP) fingers_[p] = {};
      out.push_back(ev);
      return;
    }
    case SDL_CONTROLLERDEVICEADDED:
      // SDL sends button and stick events only for controllers that are open. Here which is a
      // device index, but on removal it is an instance id, so the map is keyed by the latter.
      if (SDL_GameController* c = SDL_GameControllerOpen(e.cdevice.which))
        controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(c))] = ControllerPtr(c);
      return;
    case SDL_CONTROLLERDEVICEREMOVED:
      controllers_.erase(e.cdevice.which);
      return;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
      const int code = padKeyCode(static_cast<SDL_GameControllerButton>(e.cbutton.button));
      if (code < 0) return;
      out.push_back(e.type == SDL_CONTROLLERBUTTONDOWN ? keyDown(code) : keyUp(code));
      return;
    }
    case SDL_CONTROLLERAXISMOTION:
      // The right stick and the triggers are ignored; stick() treats any axis other than LEFTX as
      // vertical.
      if (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
        stick(e.caxis.axis, e.caxis.value, out);
      return;
    case SDL_WINDOWEVENT:
      // Losing the focus is enough to pause, even with the window still visible.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
          e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
        ev.type = InputEvent::Type::OsPause;
        out.push_back(ev);
      }
      return;
    case SDL_APP_WILLENTERBACKGROUND:
      ev.type = InputEvent::Type::OsPause;
      out.push_back(ev);
      return;
    default:
      return;
  }
}

}  // namespace kes
