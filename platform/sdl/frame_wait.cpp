#include "platform/sdl/frame_wait.hpp"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
// after windows.h, which it needs
#include <timeapi.h>
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif
#elif defined(__linux__)
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <time.h>
#include <cerrno>
#endif

namespace kes {

#if defined(__linux__)
namespace {
// The kernel's own layout (linux/sched/types.h, which clashes with the C library's headers).
struct SchedAttr {
  std::uint32_t size, policy;
  std::uint64_t flags;
  std::int32_t nice;
  std::uint32_t priority;
  std::uint64_t runtime, deadline, period;
  std::uint32_t utilMin, utilMax;
};
}  // namespace

// The kernel may put a wake-up off by the thread's timer slack (50 us by default) to batch it
// with others; a frame deadline wants it exact. And Linux orders runnable threads by deadline:
// one that wakes waits for the running one's slice to end, 3 ms by default on a machine of many
// cores, where a software GL driver fills every core for a few milliseconds each present. A
// thread that wakes for microseconds of work asks for a slice of 0.1 ms, and is run first on
// waking. No privilege is needed; kernels without slices take the request as a no-op.
bool wakePromptly() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  const auto tid = static_cast<id_t>(syscall(SYS_gettid));
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, tid);
  if (errno != 0) return false;
  SchedAttr a{};
  a.size = sizeof a;
  a.policy = SCHED_OTHER;
  a.nice = nice;       // kept as it is
  a.runtime = 100000;  // ns
  return syscall(SYS_sched_setattr, static_cast<pid_t>(tid), &a, 0U) == 0;
}
#else
bool wakePromptly() { return false; }
#endif

#if defined(_WIN32)
namespace {
// ntdll's own sleep, in 100 ns units. Windows runs it to its timer's period; wine runs it to the
// microsecond, where its waitable timers wake only at whole milliseconds.
using NtDelayExecution = LONG(WINAPI*)(BOOLEAN alertable, PLARGE_INTEGER interval);
NtDelayExecution ntDelayExecution() {
  static const NtDelayExecution f = [] {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    FARPROC p = ntdll ? GetProcAddress(ntdll, "NtDelayExecution") : nullptr;
    return reinterpret_cast<NtDelayExecution>(reinterpret_cast<void*>(p));
  }();
  return f;
}
}  // namespace
#endif

FrameWaiter::FrameWaiter(std::function<std::int64_t()> now) : now_(std::move(now)) {
#if defined(_WIN32)
  // The sleeps this system has, each tried a few times for 300 us: the one that wakes nearest
  // its deadline is used, and the spin covers what it is always late by. A timer that wakes
  // at millisecond steps (an older Windows, or wine's timers) would otherwise make every frame
  // late and the logic fall short of its rate.
  timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                  TIMER_ALL_ACCESS);
  const bool highResolution = timer_ != nullptr;
  if (!timer_) {
    period_ = timeBeginPeriod(1) == TIMERR_NOERROR;
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
  }
  struct Way {
    SleepKind way;
    const char* kind;
  };
  std::vector<Way> ways;
  if (timer_)
    ways.push_back(
        {SleepKind::Timer, highResolution ? "high-resolution waitable timer" : "waitable timer"});
  if (ntDelayExecution()) ways.push_back({SleepKind::NtDelay, "NtDelayExecution"});
  ways.push_back({SleepKind::Plain, "sleep"});
  std::int64_t best = -1, least = 0;
  for (const Way& w : ways) {
    sleep_ = w.way;
    std::vector<std::int64_t> late;
    for (int i = 0; i < 5; ++i) {
      const std::int64_t from = now_();
      sleepFor(300);
      late.push_back(now_() - from - 300);
    }
    std::sort(late.begin(), late.end());
    // A sleep that returns long before its time (the C++ library's, below a millisecond, here)
    // would leave the whole frame to spin: only a last resort.
    if (late[2] < -50 && w.way != SleepKind::Plain) continue;
    if (late[2] < -50) late[2] = 1500;
    if (best < 0 || late[2] < best) {
      best = late[2];
      least = late[0];
      kind_ = w.kind;
      chosen_ = w.way;
    }
  }
  sleep_ = chosen_;
  // The sleep ends early by the least it was late: the frame then begins within its jitter of
  // the deadline, and the spin costs only that jitter (each microsecond spun 900 times a second
  // is 0.09 % of a core).
  spin_ = std::clamp<std::int64_t>(least, 20, 1500);
#elif defined(__linux__)
  shortSlice_ = wakePromptly();  // for the thread that makes us
  kind_ = "clock_nanosleep";
  // Woken on time (a short slice), the sleep ends within a few tens of microseconds of its
  // deadline; spinning 900 times a second costs the spin's share of a core, so it stays short.
  spin_ = shortSlice_ ? 20 : 50;
#endif
}

// Empty but on Windows, where the timer is closed.
FrameWaiter::~FrameWaiter() {  // NOLINT(modernize-use-equals-default)
#if defined(_WIN32)
  if (timer_) CloseHandle(static_cast<HANDLE>(timer_));
  if (period_) timeEndPeriod(1);
#endif
}

void FrameWaiter::sleepFor(std::int64_t micros) {
#if defined(_WIN32)
  if (sleep_ == SleepKind::NtDelay) {
    LARGE_INTEGER interval;
    interval.QuadPart = -micros * 10;  // relative, in 100 ns
    ntDelayExecution()(FALSE, &interval);
    return;
  }
  if (sleep_ == SleepKind::Timer && timer_) {
    LARGE_INTEGER due;
    due.QuadPart = -micros * 10;  // relative, in 100 ns
    if (SetWaitableTimerEx(static_cast<HANDLE>(timer_), &due, 0, nullptr, nullptr, nullptr, 0)) {
      WaitForSingleObject(static_cast<HANDLE>(timer_), INFINITE);
      return;
    }
  }
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
#elif defined(__linux__)
  // The deadline on the kernel's monotonic clock: our clock may be another monotonic one
  // (SDL's counter), so the distance is carried over, not the reading.
  timespec at{};
  clock_gettime(CLOCK_MONOTONIC, &at);
  const std::int64_t ns = static_cast<std::int64_t>(at.tv_nsec) + micros * 1000;
  at.tv_sec += static_cast<time_t>(ns / 1000000000);
  at.tv_nsec = static_cast<long>(ns % 1000000000);
  // A signal that wakes us early leaves the same deadline to sleep on to.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
#else
  std::this_thread::sleep_for(std::chrono::microseconds(micros));
#endif
}

void FrameWaiter::waitUntil(std::int64_t until) {
  const std::int64_t left = until - now_();
  if (left <= 0) return;
  if (left > spin_) sleepFor(left - spin_);
  while (now_() < until) {
  }
}

}  // namespace kes
