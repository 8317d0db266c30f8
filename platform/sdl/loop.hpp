#pragma once
// The real game's frame loop: measures each frame, paces it to the scene's target rate,
// steps the game every frame and presents the draw list at most at the display's rate.
// The game runs on a thread of its own, so that a slow present cannot hold its frames back;
// the window's thread takes the events, hands them over, and presents the newest frame.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio_sync.hpp"
#include "platform/game.hpp"

namespace kes {

// When to present: at most once per display refresh.
class PresentGate {
 public:
  explicit PresentGate(int refreshHz = 60) { setRefresh(refreshHz); }
  void setRefresh(int hz);
  // True when a present is due at nowMicros (and records it).
  bool due(std::int64_t nowMicros);
  std::int64_t interval() const { return interval_; }
  // When the next present falls due (any time before the first).
  std::int64_t nextDue() const { return any_ ? next_ - early() : 0; }

 private:
  std::int64_t early() const;
  std::int64_t interval_ = 16667;
  std::int64_t next_ = 0;
  bool any_ = false;
};

// How long a frame that began at frameStart still has to wait at now for `fps`.
std::int64_t frameWaitMicros(std::int64_t frameStart, std::int64_t now, int fps);

// When the next frame is due, given when the last one was due: one period later, so that a
// frame started late (a sleep that overslept) is made up by the next ones, but never more
// than two periods behind `now` (a stall is not made up).
std::int64_t nextFrameDue(std::int64_t lastDue, std::int64_t now, int fps);

// Input handed from the window's thread to the game's, in order. Either side holds the lock
// only to append or to swap.
class EventQueue {
 public:
  void push(const std::vector<InputEvent>& events);
  // Everything queued since the last call, oldest first, replacing out.
  void takeAll(std::vector<InputEvent>& out);

 private:
  std::mutex mutex_;
  std::vector<InputEvent> queued_;
};

// The drawing of the last finished frame, published by the game's thread for the window's.
// The copy is made outside the lock; the lock covers a swap.
class FrameSlot {
 public:
  // Game's thread.
  void publish(const DrawList& frame);
  // Window's thread: the newest frame not taken yet, swapped into out; false when none.
  bool take(DrawList& out);

 private:
  DrawList staging_;  // the game's thread only
  std::mutex mutex_;
  DrawList latest_;
  bool fresh_ = false;
};

class Window;
class Renderer;
class MixerAudio;
class AudioDevice;
class SdlTextDialog;
class SdlClock;
class SdlBrowser;
class OptionKeys;

struct FrontEndParts {
  Window* window = nullptr;
  Renderer* renderer = nullptr;
  MixerAudio* mixer = nullptr;
  AudioDevice* device = nullptr;  // may be closed: the loop then plays the mixer silently
  TrackedAudio* tracked = nullptr;
  AudioSync* sync = nullptr;
  SdlTextDialog* dialog = nullptr;
  SdlClock* clock = nullptr;
  SdlBrowser* browser = nullptr;
  OptionKeys* optionKeys = nullptr;  // the player's option keys and their note, if any
};

struct LoopOptions {
  bool stats = false;          // one line of figures a second on stderr
  std::int64_t maxFrames = 0;  // stop after this many frames (0: run until closed)
  bool singleThread = false;   // game and window on one thread (the old way, a fallback)
  // Runs once when the window closes, before the loop returns (saving); the game's thread
  // has ended by then.
  std::function<void()> onQuit;
};

// Runs the game until the window is closed. The game must have been started.
void runLoop(Game& game, const FrontEndParts& parts, const LoopOptions& options);

}  // namespace kes
