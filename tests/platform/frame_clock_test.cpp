// The browser's frame clock: logic frames at the scene's rate inside each display frame, and
// each input event in the first logic frame that begins after its stamp, with its age.
#include "platform/web/frame_clock.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kes {
namespace {

InputEvent down(int pointer) {
  InputEvent e;
  e.type = InputEvent::Type::PointerDown;
  e.pointer = pointer;
  return e;
}

struct Ran {
  std::vector<std::int64_t> micros;
  std::vector<std::vector<InputEvent>> events;
};

Ran runUntil(FrameClock& c, double nowMs, int fps) {
  Ran r;
  c.catchUp(nowMs);
  std::vector<InputEvent> ev;
  std::int64_t us = 0;
  while (c.next(nowMs, fps, ev, us)) {
    r.micros.push_back(us);
    r.events.push_back(ev);
  }
  return r;
}

TEST(FrameClock, RunsTheLogicFramesOfEachDisplayFrameAndLosesNoTime) {
  FrameClock c;
  c.start(1000);
  std::int64_t total = 0;
  std::size_t frames = 0;
  // 60 display frames of 16.667 ms at 900 logic frames a second: 15 a display frame.
  for (int i = 1; i <= 60; ++i) {
    Ran r = runUntil(c, 1000 + i * 1000.0 / 60, 900);
    EXPECT_GE(r.micros.size(), 14u);
    EXPECT_LE(r.micros.size(), 16u);
    frames += r.micros.size();
    for (auto us : r.micros) {
      EXPECT_GE(us, 1111);
      EXPECT_LE(us, 1112);
      total += us;
    }
  }
  EXPECT_EQ(frames, 900u);
  EXPECT_EQ(total, 1000000);  // lengths add up exactly: the clock does not drift
}

TEST(FrameClock, EachEventGoesIntoTheFirstFrameAfterItsStampWithItsAge) {
  FrameClock c;
  c.start(0);
  // At 900 fps frame n (from 1) spans (n - 1) * 1.111 .. n * 1.111 ms and stands, in its begin
  // update, for the moment it starts.
  c.push(3.0, down(1));    // frame 4 (from 3.333): 333 us before it
  c.push(5.5, down(2));    // frame 6 (from 5.556)
  c.push(8.888, down(3));  // frame 9 begins 0.9 us later
  Ran r = runUntil(c, 16.7, 900);
  ASSERT_EQ(r.events.size(), 15u);
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    const std::size_t want = i == 3 || i == 5 || i == 8 ? 1 : 0;
    ASSERT_EQ(r.events[i].size(), want) << "frame " << i + 1;
  }
  EXPECT_EQ(r.events[3][0].pointer, 1);
  EXPECT_EQ(r.events[3][0].ageMicros, 333);
  EXPECT_EQ(r.events[5][0].pointer, 2);
  EXPECT_EQ(r.events[5][0].ageMicros, 56);
  EXPECT_EQ(r.events[8][0].pointer, 3);
  EXPECT_EQ(r.events[8][0].ageMicros, 1);
}

TEST(FrameClock, TwoFingersAtOneMomentShareAFrameInTheirOrder) {
  FrameClock c;
  c.start(0);
  c.push(4.0, down(1));
  c.push(4.0, down(2));
  c.push(0.5, down(0));  // stamped earlier though handed in later: still first
  Ran r = runUntil(c, 16.7, 900);
  ASSERT_EQ(r.events[1].size(), 1u);
  EXPECT_EQ(r.events[1][0].pointer, 0);
  ASSERT_EQ(r.events[4].size(), 2u);
  EXPECT_EQ(r.events[4][0].pointer, 1);
  EXPECT_EQ(r.events[4][1].pointer, 2);
}

// An event handed over after its moment's frames have run is judged as of that moment, up to
// the bound; an older one as of its arrival, and counted.
TEST(FrameClock, LateEventsKeepTheirAgeUpToTheBoundAndEarlyOnesWait) {
  FrameClock c;
  c.start(0);
  runUntil(c, 300, 900);
  const double start = c.nowMs();  // where the next frame begins
  c.push(start - 100, down(1));
  c.push(start - 249, down(2));
  c.push(start - 260, down(3));  // beyond the bound
  c.push(start + 40, down(4));   // after the next display frame
  Ran r = runUntil(c, start + 16.7, 900);
  ASSERT_FALSE(r.events.empty());
  ASSERT_EQ(r.events[0].size(), 3u);
  EXPECT_EQ(r.events[0][0].pointer, 3);
  EXPECT_EQ(r.events[0][0].ageMicros, 0);
  EXPECT_EQ(r.events[0][1].pointer, 2);
  EXPECT_NEAR(r.events[0][1].ageMicros, 249000, 1);
  EXPECT_EQ(r.events[0][2].pointer, 1);
  EXPECT_NEAR(r.events[0][2].ageMicros, 100000, 1);
  for (std::size_t i = 1; i < r.events.size(); ++i) EXPECT_TRUE(r.events[i].empty());
  EXPECT_EQ(c.pending(), 1u);
  EXPECT_EQ(c.lateClamped(), 1);
}

TEST(FrameClock, AStalledPageDropsTheTimeInsteadOfSpiralling) {
  FrameClock c;
  c.start(0);
  runUntil(c, 16.7, 900);
  // Five seconds hidden: the next display frame runs at most the lag limit's worth.
  Ran r = runUntil(c, 5016.7, 900);
  EXPECT_LE(r.micros.size(), static_cast<std::size_t>(FrameClock::kMaxLagMs * 0.9) + 1);
  EXPECT_GE(c.nowMs(), 5016.7 - 1000.0 / 900);
  // A hitch up to a quarter second (a slow phone's animation frame) is made up in full.
  for (double gap : {50.0, 105.6, 249.0}) {
    const double from = c.nowMs();
    Ran h = runUntil(c, from + gap, 900);
    EXPECT_NEAR(static_cast<double>(h.micros.size()), gap * 0.9, 1) << gap;
  }
  EXPECT_DOUBLE_EQ(c.catchUp(c.nowMs() + 300), 300);  // beyond it, dropped and said
}

TEST(FrameClock, FollowsTheSceneRateFrameByFrame) {
  FrameClock c;
  c.start(0);
  std::vector<InputEvent> ev;
  std::int64_t us = 0;
  ASSERT_TRUE(c.next(20, 60, ev, us));
  EXPECT_EQ(us, 16667);
  ASSERT_TRUE(c.next(20, 900, ev, us));  // the level begins: the next frame is short
  EXPECT_EQ(us, 1111);
  EXPECT_FALSE(c.next(17, 900, ev, us));  // nothing more is due before 17.778 ms
}

}  // namespace
}  // namespace kes
