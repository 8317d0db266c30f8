#pragma once
// The real game's frame loop: measures each frame, paces it to the scene's target rate,
// steps the game every frame and presents the draw list at most at the display's rate.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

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

 private:
  std::int64_t interval_ = 16667;
  std::int64_t next_ = 0;
  bool any_ = false;
};

// How long a frame that began at frameStart still has to wait at now for `fps`.
std::int64_t frameWaitMicros(std::int64_t frameStart, std::int64_t now, int fps);

class Window;
class Renderer;
class MixerAudio;
class AudioDevice;
class SdlTextDialog;
class SdlClock;

struct FrontEndParts {
  Window* window = nullptr;
  Renderer* renderer = nullptr;
  MixerAudio* mixer = nullptr;
  AudioDevice* device = nullptr;  // may be closed: the loop then plays the mixer silently
  TrackedAudio* tracked = nullptr;
  AudioSync* sync = nullptr;
  SdlTextDialog* dialog = nullptr;
  SdlClock* clock = nullptr;
};

struct LoopOptions {
  bool stats = false;           // one line of figures a second on stderr
  std::int64_t maxFrames = 0;   // stop after this many frames (0: run until closed)
  // Runs once when the window closes, before the loop returns (saving).
  std::function<void()> onQuit;
};

// Runs the game until the window is closed. The game must have been started.
void runLoop(Game& game, FrontEndParts parts, const LoopOptions& options);

}  // namespace kes
