#pragma once
// Input: a backend hands the game the raw events of a frame; InputState folds them into
// what the entities ask: held, pressed this frame, released this frame.
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/types.hpp"

namespace kes {

struct InputEvent {
  enum class Type {
    KeyDown,
    KeyUp,
    PointerDown,  // left button or a finger; pointer 0 is the left pointer
    PointerUp,
    PointerMove,
    RightDown,
    RightUp,
    OsPause,       // the operating system paused or backgrounded the app
    DialogResult,  // answer of the text-entry dialog
  };
  Type type = Type::KeyDown;
  int code = 0;         // key code
  int pointer = 0;      // 0: mouse left / first finger; 1..9 other fingers
  double x = 0, y = 0;  // screen coordinates (720 x 1600)
  int dialogId = 0;
  bool ok = false;
  std::string text;
  // When it happened, on the front end's clock in microseconds (0: not stamped). The front end
  // turns it into ageMicros as it hands the event to a frame (ageEvents).
  std::int64_t stampMicros = 0;
  // How long before the start of the frame that takes it the event happened: a lane press is
  // judged as of that moment, however late it arrived. 0: at the frame's start.
  std::int64_t ageMicros = 0;
};

// A late event is judged as of its own moment up to this age; an older one as of its arrival.
inline constexpr std::int64_t kMaxInputAgeMicros = 250'000;

// Gives each stamped event its age as of a frame that starts at frameStartMicros (the stamps'
// clock) and bounds every age. Returns how many events were older than the bound: those are
// taken as of their arrival (age 0).
int ageEvents(std::vector<InputEvent>& events, std::int64_t frameStartMicros);

struct DialogResult {
  int id = 0;
  bool ok = false;
  std::string text;
};

// A screen rectangle that holds a key down while a pointer lies inside it.
struct TouchRect {
  double x, y, w, h;
  int key;
};

class InputState {
 public:
  static constexpr int kPointers = 10;

  // Starts a frame: applies the frame's events in order.
  void beginFrame(const std::vector<InputEvent>& events);

  bool keyDown(int code) const { return valid(code) && down_[code]; }
  bool keyPressed(int code) const { return valid(code) && pressed_[code]; }
  bool keyReleased(int code) const { return valid(code) && released_[code]; }
  // How long before this frame's start the event that pressed the key happened (the first
  // such event of the frame); 0 when it was not pressed.
  std::int64_t pressAgeMicros(int code) const {
    return valid(code) && pressed_[code] ? pressAge_[code] : 0;
  }
  // Adds a release of the key to the current frame, as if the player had let it go.
  void simulateKeyRelease(int code);
  // The keys pressed and released this frame, in key-code order.
  const std::vector<int>& pressedKeys() const { return pressedList_; }
  const std::vector<int>& releasedKeys() const { return releasedList_; }

  bool buttonDown(Button b) const { return b == Button::Left ? leftDown_ : rightDown_; }
  bool buttonPressed(Button b) const { return b == Button::Left ? leftPressed_ : rightPressed_; }
  bool buttonReleased(Button b) const { return b == Button::Left ? leftReleased_ : rightReleased_; }
  // The left pointer's last screen position (mouse or first finger).
  Point pointer() const { return pointers_[0].pos; }
  bool osPaused() const { return osPause_; }
  const std::vector<DialogResult>& dialogResults() const { return dialogs_; }

  // Keys that also hold another key while held (a controller's buttons as a scene's keys):
  // pairs of (key, the key it also holds). The last alias given for a key counts.
  void setKeyAliases(const std::vector<std::pair<int, int>>& aliases);
  void clearKeyAliases() { alias_.fill(-1); }

  void addTouchRect(const TouchRect& r) { rects_.push_back(r); }
  void clearTouchRects();
  const std::vector<TouchRect>& touchRects() const { return rects_; }

 private:
  static bool valid(int code) { return code >= 0 && code < key::kCount; }
  void refreshTouchKeys();

  struct PointerState {
    bool down = false;
    Point pos;
  };
  std::array<bool, key::kCount> physical_{};  // keys held on the keyboard
  std::array<bool, key::kCount> touch_{};     // keys held through touch rectangles
  std::array<int, key::kCount> alias_ = noAliases();
  static std::array<int, key::kCount> noAliases() {
    std::array<int, key::kCount> a{};
    a.fill(-1);
    return a;
  }
  std::array<bool, key::kCount> down_{}, pressed_{}, released_{};
  std::array<std::int64_t, key::kCount> pressAge_{};
  std::vector<int> pressedList_, releasedList_;
  std::array<PointerState, kPointers> pointers_{};
  bool leftDown_ = false, leftPressed_ = false, leftReleased_ = false;
  bool rightDown_ = false, rightPressed_ = false, rightReleased_ = false;
  bool osPause_ = false;
  std::vector<DialogResult> dialogs_;
  std::vector<TouchRect> rects_;
};

// Key and pointer events, for scripts, tests and the autoplay bot.
InputEvent keyDown(int code);
InputEvent keyUp(int code);
InputEvent pointerDown(double x, double y, int pointer = 0);
InputEvent pointerUp(double x, double y, int pointer = 0);
InputEvent pointerMove(double x, double y, int pointer = 0);

}  // namespace kes
