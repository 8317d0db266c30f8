#include "platform/web/frame_clock.hpp"

#include <algorithm>
#include <cmath>

namespace kes {

namespace {
std::int64_t toMicros(double ms) { return static_cast<std::int64_t>(std::llround(ms * 1000.0)); }
}  // namespace

void FrameClock::start(double nowMs) {
  started_ = true;
  endMs_ = nowMs;
  endMicros_ = toMicros(nowMs);
}

void FrameClock::push(double atMs, const InputEvent& e) {
  // Page events come in order, but a stamp is only as good as the browser's: keep the queue
  // sorted so one odd stamp cannot hold the others back.
  auto at = std::upper_bound(queue_.begin(), queue_.end(), atMs,
                             [](double t, const Timed& q) { return t < q.atMs; });
  queue_.insert(at, Timed{atMs, e});
}

double FrameClock::catchUp(double nowMs) {
  if (!started_) start(nowMs);
  const double behind = nowMs - endMs_;
  if (behind <= kMaxLagMs) return 0;
  endMs_ = nowMs;
  endMicros_ = toMicros(nowMs);
  return behind;
}

bool FrameClock::next(double nowMs, int fps, std::vector<InputEvent>& events,
                      std::int64_t& micros) {
  events.clear();
  if (!started_) start(nowMs);
  const double period = 1000.0 / std::clamp(fps, 1, 100000);
  const double start = endMs_, end = endMs_ + period;
  if (end > nowMs) return false;
  const std::int64_t startMicros = endMicros_, endMicros = toMicros(end);
  micros = endMicros - endMicros_;
  endMs_ = end;
  endMicros_ = endMicros;
  // The frame's begin update stands for the moment it starts: an event stamped within its span
  // has not happened yet then, and waits for the next frame.
  while (!queue_.empty() && queue_.front().atMs <= start) {
    InputEvent e = std::move(queue_.front().event);
    e.stampMicros = 0;
    e.ageMicros = std::max<std::int64_t>(0, startMicros - toMicros(queue_.front().atMs));
    queue_.pop_front();
    events.push_back(std::move(e));
  }
  lateClamped_ += ageEvents(events, startMicros);
  return true;
}

}  // namespace kes
