#pragma once
// The browser's frame loop: once per display frame it runs the logic frames that fell due
// (FrameClock), each with the input of its own time span, keeps the play clock on the music
// as heard, and presents the newest frame. Only the browser build compiles this.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio_sync.hpp"
#include "platform/draw.hpp"
#include "platform/game.hpp"
#include "platform/web/frame_clock.hpp"

namespace kes {
class Renderer;
class MixerAudio;
class AudioDevice;
class SdlClock;
}  // namespace kes

namespace kes::web {

struct LoopParts {
  Renderer* renderer = nullptr;
  MixerAudio* mixer = nullptr;
  AudioDevice* device = nullptr;
  TrackedAudio* tracked = nullptr;
  AudioSync* sync = nullptr;
  SdlClock* clock = nullptr;
};

// Figures of the loop since the last reset (the browser test reads them).
struct LoopFigures {
  std::int64_t animationFrames = 0, logicFrames = 0;
  double firstMs = 0, lastMs = 0;      // page clock of the first and last animation frame
  double workMs = 0, worstWorkMs = 0;  // main-thread time spent per animation frame
  // The worst frame's work in parts: its logic frames, the sound mixed ahead for the output,
  // drawing and presenting, the work made ahead in its spare time.
  double worstLogicMs = 0, worstSoundMs = 0, worstDrawMs = 0, worstSpareMs = 0;
  double droppedMs = 0;                // time not made up after stalls (gaps beyond the lag limit)
  std::int64_t lateEvents = 0;         // events judged as of a moment before their frame began
  double worstEventAgeMs = 0;          // the oldest of them
  std::int64_t lateEventsClamped = 0;  // events older than the bound, taken as of their arrival
  double worstSyncErrorMs = 0;         // heard music against the play clock, while locked
  // Frames in which the play clock leapt ahead to catch the music as heard (the sound skipped
  // or came late), and the longest leap.
  std::int64_t clockLeaps = 0;
  double longestLeapMs = 0;
  double lastSyncErrorMs = 0;
  std::int64_t syncFrames = 0;
  double syncErrorSumMs = 0;
  // The sound stood still in a level and the play clock ran on without it: how often, how long.
  std::int64_t soundStalls = 0;
  double stalledMs = 0;
};

class WebLoop {
 public:
  // A cap on the logic frames of one display frame, beyond FrameClock's lag limit (its 250 ms
  // are 225 frames of a level).
  static constexpr int kMaxFramesPerCall = 300;

  WebLoop(Game& game, const LoopParts& parts, FrameClock& clock)
      : game_(game), parts_(parts), clock_(clock) {}
  // Runs after each logic frame (the front end's bookkeeping: storage flushes, the trace).
  std::function<void()> afterFrame;
  // Work that can wait (making pictures and tracks ahead), given the page clock's time
  // `startMs` at which the display frame began; it runs after the frame is shown and counts
  // in the frame's work.
  std::function<void(double startMs)> spareWork;
  // Keeps the sound output fed, once the frame's logic has run (page clock, ms).
  std::function<void(double nowMs)> fillSound;
  // The microseconds of the logic frame being run, on the page clock (the mixer's clock, so
  // that the heard position is that of the frame's own moment).
  std::int64_t frameMicros() const { return frameMicros_; }

  // One display frame at nowMs.
  void tick(double nowMs);
  LoopFigures& figures() { return figures_; }

 private:
  Game& game_;
  LoopParts parts_;
  FrameClock& clock_;
  std::vector<InputEvent> events_;
  std::int64_t frameMicros_ = 0;
  std::int64_t clampedSeen_ = 0;
  std::int64_t stallsSeen_ = 0;
  LoopFigures figures_;
};

}  // namespace kes::web
