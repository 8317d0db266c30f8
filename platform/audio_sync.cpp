#include "platform/audio_sync.hpp"

#include <algorithm>
#include <cmath>

namespace kes {

void AudioSync::started() {
  state_ = State::Started;
  game_ = 0;
  error_ = 0;
  lastHeard_ = -1;
  stillFor_ = 0;
  stalled_ = false;
}

void AudioSync::reset() {
  state_ = State::Free;
  error_ = 0;
  lastHeard_ = -1;
  stillFor_ = 0;
  stalled_ = false;
}

bool AudioSync::standingStill(double heard, double measured) {
  if (heard != lastHeard_) {
    lastHeard_ = heard;
    stillFor_ = 0;
    stalled_ = false;
    movingRate_ = rate_;
    return false;
  }
  stillFor_ += measured;
  if (stillFor_ > stallSeconds && !stalled_) {
    stalled_ = true;
    ++stalls_;
    rate_ = movingRate_;  // what was learnt while the sound stood still is no clock's rate
  }
  return stalled_;
}

std::int64_t AudioSync::frame(std::int64_t measuredMicros, double heard) {
  const double measured = static_cast<double>(std::max<std::int64_t>(0, measuredMicros)) / 1e6;
  if (heard >= 0 && std::isfinite(heard)) {
    heard -= offsetSeconds();
    // The device plays the start, the player has not heard it yet: the game waits at the
    // start instead of running ahead and having to hold back later.
    if (heard < 0 && state_ == State::Started) {
      error_ = 0;
      return 0;
    }
  }
  if (!(heard >= 0) || !std::isfinite(heard)) {
    // Nothing heard yet: a started sound keeps counting from its start; otherwise let go.
    if (state_ == State::Locked) state_ = State::Free;
    error_ = 0;
    if (state_ != State::Started) return std::max<std::int64_t>(0, measuredMicros);
    std::int64_t micros = std::llround(measured * (1 + rate_) * 1e6);
    game_ += static_cast<double>(micros) / 1e6;
    return micros;
  }
  if (state_ == State::Free) {
    state_ = State::Locked;
    game_ = heard;
    error_ = 0;
    return std::max<std::int64_t>(0, measuredMicros);
  }
  state_ = State::Locked;
  // Where the game would be after this frame, against where the ear is.
  const double ahead = measured * (1 + rate_);
  // A sound that no longer plays must not hold the level for ever: the measured time goes on.
  if (standingStill(heard, measured)) {
    game_ += ahead;
    error_ = 0;
    return std::llround(ahead * 1e6);
  }
  double err = heard - (game_ + ahead);
  if (std::fabs(err) > restartSeconds) {
    game_ = heard;
    error_ = 0;
    return std::max<std::int64_t>(0, measuredMicros);
  }
  double out;
  if (err > snapSeconds && catchUpRate > 0) {
    out = ahead + std::min(err, catchUpRate * measured);
  } else if (std::fabs(err) > snapSeconds) {
    out = ahead + err;
  } else {
    out = std::clamp(ahead + pull * err, 0.0, 2 * measured);
    if (measured > 0)
      rate_ = std::clamp(rate_ + learn * err / measured, -maxRateOffset, maxRateOffset);
  }
  // The game gets whole microseconds: count what it gets, so rounding cannot pile up.
  std::int64_t micros = std::llround(std::max(0.0, out) * 1e6);
  game_ += static_cast<double>(micros) / 1e6;
  error_ = heard - game_;
  return micros;
}

double TrackedAudio::trackedHeard() const {
  if (trackIndex < 0 || paused_ || !inner_.isPlaying(trackIndex)) return -1;
  return inner_.heardPosition(trackIndex);
}

void TrackedAudio::play(int index, int priority, bool loop) {
  inner_.play(index, priority, loop);
  if ((index >= 0 && index < trackCount_) || (index >= extraFrom_ && index < extraTo_)) {
    trackIndex = index;
    ++trackStarts;
    paused_ = false;
    sync_.started();
  }
}

void TrackedAudio::stopAll() {
  inner_.stopAll();
  trackIndex = -1;
  sync_.reset();
}

void TrackedAudio::pauseAll() {
  inner_.pauseAll();
  paused_ = true;
  sync_.reset();
}

void TrackedAudio::resume(int index) {
  inner_.resume(index);
  if (index == trackIndex) paused_ = false;
}

void TrackedAudio::setPosition(int index, double seconds) {
  inner_.setPosition(index, seconds);
  if (index == trackIndex) sync_.reset();
}

}  // namespace kes
