#pragma once
// The browser's frame loop in time: the page calls us once per display frame (60-120 Hz), and
// each call runs the fixed logic frames that have fallen due since the last one, at the
// scene's rate (15 frames of a 900-frame-per-second level at 60 Hz). Input arrives stamped
// with the page clock; each event goes into the first logic frame that begins at or after its
// stamp, with its age (how long before that frame's start it happened), so a press is judged as
// of its own moment, however late the page handed it over.
#include <cstdint>
#include <deque>
#include <vector>

#include "platform/input.hpp"

namespace kes {

class FrameClock {
 public:
  // More than this behind (a stalled or hidden tab) is not made up: the lost time is dropped.
  // Up to it every logic frame that fell due runs (a few milliseconds of work at most).
  static constexpr double kMaxLagMs = 250;

  // The timeline starts at nowMs (milliseconds of the page clock).
  void start(double nowMs);
  bool started() const { return started_; }

  // An input event that happened at atMs.
  void push(double atMs, const InputEvent& e);

  // Once per display frame, before the logic frames: a timeline more than kMaxLagMs behind
  // nowMs moves up to it. Returns the milliseconds dropped.
  double catchUp(double nowMs);

  // The next logic frame at `fps`, when it has ended by nowMs: its events (those stamped up to
  // its start, in order, each with its age; an event older than kMaxInputAgeMicros is taken as
  // of that start and counted) and its length in microseconds (lengths add up to the timeline
  // exactly). False when none is due.
  bool next(double nowMs, int fps, std::vector<InputEvent>& events, std::int64_t& micros);
  // Events taken as of their arrival because they were older than the bound, since the start.
  std::int64_t lateClamped() const { return lateClamped_; }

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
  std::int64_t lateClamped_ = 0;
  std::deque<Timed> queue_;
};

}  // namespace kes
