// Frame pacing decisions: when to present, how long a frame still waits.
#include <gtest/gtest.h>

#include "platform/sdl/loop.hpp"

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
  for (Case c : {Case{0, 500, 900, 1111},      // on time: one period on
                 Case{0, 1500, 900, 1111},     // late: the next frame starts at once
                 Case{0, 10000, 900, 7778},    // stalled: at most two periods are made up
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
