// Frame pacing decisions: when to present, how long a frame still waits.
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>
#if defined(__linux__)
#include <sys/resource.h>
#endif

#include "platform/sdl/frame_wait.hpp"
#include "platform/sdl/loop.hpp"
#include "platform/sdl/mixer_device.hpp"
#include "platform/sdl/thread_cpu.hpp"

namespace kes {
namespace {

TEST(PresentGate, PresentsAtMostAtTheDisplayRate) {
  struct Case {
    int refresh, fps;
    int minPresents, maxPresents;  // over one second
  };
  for (Case c : {Case{60, 900, 59, 61}, Case{60, 60, 59, 61}, Case{144, 900, 141, 145},
                 Case{60, 30, 30, 31}}) {
    PresentGate gate(c.refresh);
    int presents = 0;
    const std::int64_t period = 1000000 / c.fps;
    for (std::int64_t t = 0; t < 1000000; t += period) presents += gate.due(t);
    EXPECT_GE(presents, c.minPresents) << c.refresh << " Hz, " << c.fps << " fps";
    EXPECT_LE(presents, c.maxPresents) << c.refresh << " Hz, " << c.fps << " fps";
  }
}

TEST(FramePacing, WaitsOutTheRestOfTheFramePeriod) {
  EXPECT_EQ(frameWaitMicros(1000, 1000, 900), 1111);
  EXPECT_EQ(frameWaitMicros(1000, 1500, 900), 611);
  EXPECT_EQ(frameWaitMicros(1000, 5000, 900), 0);  // a late frame does not wait
  EXPECT_EQ(frameWaitMicros(0, 10000, 60), 6666);
}

TEST(FramePacing, ALateFrameIsMadeUpButAStallIsNot) {
  struct Case {
    std::int64_t lastDue, now;
    int fps;
    std::int64_t next;
  };
  for (Case c : {Case{0, 500, 900, 1111},    // on time: one period on
                 Case{0, 1500, 900, 1111},   // late: the next frame starts at once
                 Case{0, 10000, 900, 7778},  // stalled: at most two periods are made up
                 Case{0, 0, 60, 16666}}) {
    EXPECT_EQ(nextFrameDue(c.lastDue, c.now, c.fps), c.next) << c.now << " at " << c.fps;
  }
  // Frames that each start 400 us late still average the target rate.
  std::int64_t due = 0, now = 0;
  int frames = 0;
  while (now < 1000000) {
    now = std::max(now, due) + 400;  // the wait overslept
    due = nextFrameDue(due, now, 900);
    ++frames;
  }
  EXPECT_GE(frames, 898);
  EXPECT_LE(frames, 901);
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

TEST(FrameWait, NeverReturnsBeforeItsDeadline) {
  FrameWaiter waiter(monotonicMicros);
  // Past, present, inside the spin, just past it, and a whole 60-fps frame.
  for (std::int64_t ahead : {std::int64_t{-5000}, std::int64_t{0}, std::int64_t{10},
                             waiter.spinMicros() + 5, std::int64_t{1111}, std::int64_t{16667}}) {
    const std::int64_t until = monotonicMicros() + ahead;
    waiter.waitUntil(until);
    EXPECT_GE(monotonicMicros(), until) << "waited for " << ahead << " us";
  }
}

#if defined(__linux__)
// Asking for a short slice sets the whole scheduling attribute: a worker that lowered itself,
// or a logic thread raised before, must keep its niceness through it.
TEST(FrameWait, TheShortSliceKeepsTheThreadsNiceness) {
  int before = 0, after = 0;
  std::thread t([&] {
    lowerThisThread();
    errno = 0;
    before = getpriority(PRIO_PROCESS, static_cast<id_t>(thisThreadId()));
    FrameWaiter waiter(monotonicMicros);
    after = getpriority(PRIO_PROCESS, static_cast<id_t>(thisThreadId()));
  });
  t.join();
  EXPECT_GT(before, 0) << "the thread was not lowered: the case shows nothing";
  EXPECT_EQ(after, before);
}
#endif

TEST(ThreadFigures, ReadsNameAndTimeOfATaskLine) {
  struct Case {
    const char* line;
    bool ok;
    const char* name;
    std::int64_t ticks;
  };
  for (Case c : {
           Case{"4242 (kes-logic) S 1 4242 4242 0 -1 4194304 100 0 0 0 731 52 0 0 20 0 18 0", true,
                "kes-logic", 783},
           // A name may hold spaces and parentheses: the last ')' ends it.
           Case{"77 (a (b) c) R 1 2 3 4 5 6 7 8 9 10 5 6 0 0", true, "a (b) c", 11},
           Case{"77 (short) R 1 2 3", false, "", 0},
           Case{"77 short R 1 2 3 4 5 6 7 8 9 10 5 6", false, "", 0},
           Case{"77 (x) R 1 2 3 4 5 6 7 8 9 10 -5 6", false, "", 0},
       }) {
    std::string name;
    std::int64_t ticks = -1;
    EXPECT_EQ(parseTaskStat(c.line, name, ticks), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(name, c.name);
      EXPECT_EQ(ticks, c.ticks);
    }
  }
}

TEST(ThreadFigures, CountsOurThreadsAndLeavesTheDriversOut) {
  EXPECT_TRUE(isGameThread("kestrune", 100, 100));  // the main thread, whatever its name
  EXPECT_TRUE(isGameThread("kes-logic", 101, 100));
  EXPECT_TRUE(isGameThread("kes-tracks", 102, 100));
  EXPECT_TRUE(isGameThread("SDLAudioP2", 103, 100));
  EXPECT_FALSE(isGameThread("llvmpipe-3", 104, 100));
  EXPECT_FALSE(isGameThread("kestrun:disk$0", 105, 100));
  EXPECT_FALSE(isGameThread("kestrune", 106, 100));  // an unnamed thread: the driver's
}

}  // namespace
}  // namespace kes
