#pragma once
// Waiting for the next frame without burning a core: the finest sleep the platform has, to
// an absolute deadline where it can, waking a little early and spinning only what is left.
// Linux: clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME) with the thread's timer slack cut to
// a microsecond and a short scheduler slice asked for, so that the thread runs as it wakes.
// Windows: of a high-resolution waitable timer (or a plain one with the system timer at a
// millisecond), ntdll's own sleep and the plain sleep, the one that wakes nearest its deadline
// when tried at the start, its spin as long as it is always late. Elsewhere: the standard
// library's sleep.
#include <cstdint>
#include <functional>

namespace kes {

// Asks that the calling thread be woken on time and run as it wakes: on Linux a timer slack of
// a microsecond and a short scheduler slice, its niceness kept. Whether the slice was granted.
bool wakePromptly();

class FrameWaiter {
 public:
  // `now` is the clock the deadlines are given in (monotonic micros).
  explicit FrameWaiter(std::function<std::int64_t()> now);
  ~FrameWaiter();
  FrameWaiter(const FrameWaiter&) = delete;
  FrameWaiter& operator=(const FrameWaiter&) = delete;

  // Returns once now() >= untilMicros; at once when that has passed.
  void waitUntil(std::int64_t untilMicros);

  // How long before the deadline the sleep ends; the rest is spun. The sleep's own lateness
  // decides it: a few tens of microseconds where the timer is fine, more where it is coarse.
  std::int64_t spinMicros() const { return spin_; }
  // Which sleep is in use, for the figures.
  const char* kind() const { return kind_; }
  // Whether the scheduler took the waiting thread's request for a short slice (Linux).
  bool shortSlice() const { return shortSlice_; }

 private:
  void sleepFor(std::int64_t micros);
  std::function<std::int64_t()> now_;
  std::int64_t spin_ = 50;
  const char* kind_ = "sleep";
  void* timer_ = nullptr;  // Windows: the waitable timer
  // Windows: the sleep that woke nearest its deadline when tried at the start.
  enum class SleepKind { Timer, NtDelay, Plain };
  SleepKind sleep_ = SleepKind::Timer, chosen_ = SleepKind::Timer;
  bool period_ = false;
  bool shortSlice_ = false;  // Windows: the system timer was set to a millisecond
};

}  // namespace kes
