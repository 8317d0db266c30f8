#pragma once
// The browser's frame loop in time: the page calls us once per display frame (60-120 Hz), and
// each call runs the fixed logic frames that have fallen due since the last one, at the
// scene's rate (15 frames of a 900-frame-per-second level at 60 Hz). Input arrives stamped
// with the page clock; each event goes into the logic frame whose time span holds its stamp,
// so judgement keeps the resolution of the logic rate whatever the display's.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/input.hpp"

namespace kes {

class FrameClock {
 public:
  // More than this behind (a stalled or hidden tab) is not made up: the lost time is dropped.
  static constexpr double kMaxLagMs = 100;

  // The timeline starts at nowMs (milliseconds of the page clock).
  void start(double nowMs);
  bool started() const { return started_; }

  // An input event that happened at atMs.
  void push(double atMs, const InputEvent& e);

  // Once per display frame, before the logic frames: a timeline more than kMaxLagMs behind
  // nowMs moves up to it. Returns the milliseconds dropped.
  double catchUp(double nowMs);

  // The next logic frame at `fps`, when it has ended by nowMs: its events (those stamped up to
  // its end, in order; late ones go into the first frame run after they arrive) and its
  // length in microseconds (lengths add up to the timeline exactly). False when none is due.
  bool next(double nowMs, int fps, std::vector<InputEvent>& events, std::int64_t& micros);

  // Where the timeline stands: the end of the last logic frame run.
  double nowMs() const { return endMs_; }
  std::size_t pending() const { return queue_.size(); }

 private:
  struct Timed {
    double atMs;
    InputEvent event;
  };
  bool started_ = false;
  double endMs_ = 0;
  std::int64_t endMicros_ = 0;  // endMs_ in whole microseconds, for exact frame lengths
  std::deque<Timed> queue_;
};

}  // namespace kes
