#pragma once
// The browser's sound off the page's thread: an AudioWorklet plays a ring of blocks that the
// page mixes ahead from the game's mixer and posts to it, so a slow or busy page no longer
// breaks the sound up; the worklet reports what it has played, and the browser's output
// timestamp says when that is heard, so the heard position moves with the page's clock. Only
// the browser build compiles this.
#include <cstdint>
#include <vector>

namespace kes {
class MixerAudio;
}  // namespace kes

namespace kes::web {

// Whether this browser has AudioWorklet (else SDL's audio, on the page's thread, plays).
bool audioWorkletAvailable();

struct AudioOutFigures {
  std::int64_t underruns = 0;  // render quanta the ring ran dry in, while it played
  double depthMs = 0;          // how far ahead the ring is kept now
  double worstDepthMs = 0;     // the deepest it was asked to be
};

class WebAudioOut {
 public:
  // Starts the worklet (its script loads on its own; the sound starts with the first gesture).
  explicit WebAudioOut(MixerAudio& audio);
  ~WebAudioOut();
  WebAudioOut(const WebAudioOut&) = delete;
  WebAudioOut& operator=(const WebAudioOut&) = delete;

  // The worklet could not start: the caller plays through SDL's audio instead.
  bool failed() const;
  // Once a display frame, at nowMs on the page clock: keeps the ring deep enough to ride out
  // the slowest of the recent frame gaps, mixing and posting what is missing.
  void fill(double nowMs);
  // Device frames mixed and not yet heard, as of a moment on the page clock (micros), from the
  // ear's place as fill() last read it.
  double framesAhead(std::int64_t atMicros) const;
  // The figures, the deepest since the last call.
  AudioOutFigures takeFigures();

  // Where the ear is, as a line on the page clock: the ring frame heard at a moment, and
  // whether it moves on from there at the output's rate.
  struct EarLine {
    double atMs = 0, frame = 0;
    bool moving = false;
    double queued = 0;  // ring frames the worklet still holds
    std::int64_t underruns = 0;
  };

 private:
  MixerAudio& audio_;
  EarLine ear_;  // as read at the last fill
  std::vector<float> block_;
  double lastFillMs_ = -1;
  double depthMs_;
  double worstDepthMs_ = 0;
  std::int64_t underrunsSeen_ = 0;
};

}  // namespace kes::web
