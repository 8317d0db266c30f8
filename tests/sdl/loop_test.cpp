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

}  // namespace
}  // namespace kes
