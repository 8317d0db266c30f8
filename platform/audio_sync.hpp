#pragma once
// Keeps the play clock on the music. The frame clock and the sound card's clock drift apart
// (a card running 0.1 % fast gains a quarter of a second over a four-minute track), and the
// player hears each sample some time after it was mixed. AudioSync bends each frame's
// duration, gently, so that the game's seconds follow what the player hears of the tracked
// sound; with nothing tracked it passes the measured time through.
#include <atomic>
#include <cstdint>

#include "platform/services.hpp"

namespace kes {

class AudioSync {
 public:
  // Share of the remaining error corrected each frame.
  double pull = 0.03;
  // How fast the estimate of the card's clock against ours learns from the error (critically
  // damped with `pull`), and how far it may go: a steady drift then leaves no lasting error.
  double learn = 0.03 * 0.03 / 4;
  double maxRateOffset = 0.25;
  // Beyond this the clock jumps (forward) or holds (backward) instead of bending.
  double snapSeconds = 0.040;
  // Beyond this the heard position is taken as a new start (a seek, a loop wrapping round).
  double restartSeconds = 0.5;
  // Above 0, a heard position ahead by more than snapSeconds is caught up by running this much
  // faster (1: twice the speed) rather than in one leap, so no note is jumped over.
  double catchUpRate = 0;
  // A heard position that stands still this long while the game runs (the sound stalled) lets
  // the play clock run on the measured time until it moves again.
  double stallSeconds = 0.5;

  // What the device cannot see (a sound server, a TV, wireless headphones): the sound reaches
  // the player this much later than the heard position says. Set from any thread.
  void setOffsetSeconds(double s) { offset_.store(s); }
  double offsetSeconds() const { return offset_.load(); }

  // The tracked sound has just been started: the game's time for it starts at 0 now.
  void started();
  // Forget the relation (a pause, a seek): the next heard position is taken as it is.
  void reset();
  // One frame: measured micros and the heard position of the tracked sound (negative when
  // nothing tracked is audible). Returns the micros to hand to the game's step.
  std::int64_t frame(std::int64_t measuredMicros, double heardSeconds);

  // The game's time on the tracked sound, and the last error (heard minus game), seconds.
  double gameSeconds() const { return game_; }
  double lastError() const { return error_; }
  bool locked() const { return state_ == State::Locked; }
  // The learnt rate of the tracked sound's clock against the frame clock, less one.
  double rateOffset() const { return rate_; }
  // Whether the clock runs on its own for a stalled sound, and how often that began.
  bool stalled() const { return stalled_; }
  std::int64_t stalls() const { return stalls_; }

 private:
  // Counts how long the heard position has stood still; true once that is a stall.
  bool standingStill(double heard, double measured);
  enum class State { Free, Started, Locked };
  State state_ = State::Free;
  double game_ = 0;
  double error_ = 0;
  double rate_ = 0;
  double lastHeard_ = -1, stillFor_ = 0, movingRate_ = 0;
  bool stalled_ = false;
  std::int64_t stalls_ = 0;
  std::atomic<double> offset_{0};
};

// An Audio that forwards everything and follows the track started last (sounds with an
// index below trackCount), so the frame loop can feed AudioSync.
class TrackedAudio : public Audio {
 public:
  TrackedAudio(Audio& inner, AudioSync& sync, int trackCount)
      : inner_(inner), sync_(sync), trackCount_(trackCount) {}

  // Sounds from `from` up to `to` (excluded) are tracks too: the player's own songs.
  void alsoTrack(int from, int to) {
    extraFrom_ = from;
    extraTo_ = to;
  }
  // The sound being tracked, or -1. Settable; play() of a track sets it.
  int trackIndex = -1;
  // How many times a track has been started, so a host can tell a fresh start.
  std::uint64_t trackStarts = 0;
  // Heard position of the tracked sound while it plays unpaused, otherwise -1.
  double trackedHeard() const;

  void play(int index, int priority, bool loop) override;
  void stopAll() override;
  void pauseAll() override;
  void resume(int index) override;
  bool isPlaying(int index) const override { return inner_.isPlaying(index); }
  void setPosition(int index, double seconds) override;
  double position(int index) const override { return inner_.position(index); }
  void setMasterGain(double gain) override { inner_.setMasterGain(gain); }
  double masterGain() const override { return inner_.masterGain(); }
  double heardPosition(int index) const override { return inner_.heardPosition(index); }
  void prepare(int index) override { inner_.prepare(index); }

 private:
  Audio& inner_;
  AudioSync& sync_;
  int trackCount_;
  int extraFrom_ = 0, extraTo_ = 0;
  bool paused_ = false;
};

}  // namespace kes
