// The play clock locked to the music, on simulated audio whose card runs 0.1 % fast and is
// heard 40 ms late: four minutes at 900 frames per second.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "platform/audio_sync.hpp"
#include "platform/headless/headless.hpp"

namespace kes {
namespace {

constexpr int kTrack = 3;
constexpr double kTrackSeconds = 245;

struct SyncRun {
  double worstAfterSettling = 0;  // seconds, from 1 s after the start on
  double worstAtStart = 0;
  double finalError = 0;
};

// pauseAt < 0: no pause. Game time counts only while the track plays unpaused, as the
// level's clock does (a pause freezes the level).
SyncRun simulate(bool correct, double pauseAt = -1, double pauseFor = 0) {
  HeadlessAudio audio([](int i) { return i == kTrack ? kTrackSeconds : 1.0; }, nullptr);
  audio.latencySeconds = 0.040;
  audio.deviceRate = 1.001;
  AudioSync sync;
  TrackedAudio tracked(audio, sync, 13);
  tracked.play(kTrack, 0, false);
  tracked.play(14, 0, false);  // an effect: not a track, not followed
  EXPECT_EQ(tracked.trackIndex, kTrack);

  SyncRun run;
  double real = 0, game = 0;
  bool paused = false;
  const std::int64_t frame = 1111;  // 900 frames per second
  while (real < 240) {
    if (pauseAt >= 0 && !paused && real >= pauseAt && real < pauseAt + pauseFor) {
      tracked.pauseAll();
      paused = true;
    }
    if (paused && real >= pauseAt + pauseFor) {
      tracked.resume(kTrack);
      paused = false;
    }
    audio.advance(frame);
    real += frame / 1e6;
    std::int64_t out = correct ? sync.frame(frame, tracked.trackedHeard()) : frame;
    EXPECT_GE(out, 0);
    if (!paused) game += out / 1e6;
    double heard = audio.heardPosition(kTrack);
    if (heard < 0 || paused) continue;
    double err = std::fabs(heard - game);
    if (real < 1)
      run.worstAtStart = std::max(run.worstAtStart, err);
    else
      run.worstAfterSettling = std::max(run.worstAfterSettling, err);
    run.finalError = heard - game;
  }
  return run;
}

TEST(AudioSync, GameTimeFollowsWhatIsHeardForAWholeTrack) {
  SyncRun with = simulate(true);
  SyncRun without = simulate(false);
  std::printf("sync: worst %.2f ms (first second %.1f ms); without correction worst %.1f ms\n",
              with.worstAfterSettling * 1000, with.worstAtStart * 1000,
              without.worstAfterSettling * 1000);
  EXPECT_LT(with.worstAfterSettling, 0.005);
  EXPECT_LT(with.worstAtStart, 0.045);         // the latency, taken up within the first second
  EXPECT_GT(without.worstAfterSettling, 0.2);  // the drift the lock removes
}

TEST(AudioSync, StaysLockedAcrossAPause) {
  SyncRun r = simulate(true, 60, 3);
  EXPECT_LT(r.worstAfterSettling, 0.005);
}

TEST(AudioSync, NothingTrackedPassesTimeThrough) {
  AudioSync sync;
  for (std::int64_t m : {1111, 16667, 0, 250000}) EXPECT_EQ(sync.frame(m, -1), m);
  // A first heard position anchors without bending that frame.
  EXPECT_EQ(sync.frame(1111, 12.0), 1111);
  EXPECT_TRUE(sync.locked());
  // A jump far away (a seek, a loop wrapping round) anchors again instead of freezing.
  EXPECT_EQ(sync.frame(1111, 0.5), 1111);
}

// Locks a sync onto a heard position moving with the frames, 1 s of 1.1 ms frames from `at`.
double lockOn(AudioSync& sync, double at) {
  for (int i = 0; i < 900; ++i, at += 0.001111) sync.frame(1111, at);
  EXPECT_TRUE(sync.locked());
  EXPECT_NEAR(sync.lastError(), 0, 0.001);
  return at;
}

TEST(AudioSync, AStalledSoundLetsTheClockRunOnAndLocksAgainWhenItMoves) {
  AudioSync sync;
  double heard = lockOn(sync, 10.0);
  // The sound stops: the clock waits for it half a second, then runs on the measured time.
  std::int64_t ran = 0;
  for (int i = 0; i < 900; ++i) ran += sync.frame(1111, heard);
  EXPECT_TRUE(sync.stalled());
  EXPECT_EQ(sync.stalls(), 1);
  EXPECT_GT(ran, 400000);
  EXPECT_LT(ran, 600000);
  // It plays again where it stopped: the clock takes it up and follows it.
  heard = lockOn(sync, heard);
  EXPECT_FALSE(sync.stalled());
  EXPECT_EQ(sync.stalls(), 1);
}

TEST(AudioSync, AJumpAheadIsCaughtUpByLeapingOrByRunningFaster) {
  for (double catchUp : {0.0, 1.0}) {
    SCOPED_TRACE(catchUp);
    AudioSync sync;
    sync.catchUpRate = catchUp;
    double heard = lockOn(sync, 10.0) + 0.100;  // the sound jumps 100 ms on
    std::int64_t longest = 0;
    int frames = 0;
    do {
      longest = std::max(longest, sync.frame(1111, heard));
      heard += 0.001111;
    } while (++frames < 900 && std::fabs(sync.lastError()) > 0.002);
    if (catchUp > 0) {
      EXPECT_LE(longest, 2 * 1111 + 1);  // never more than twice as fast
      EXPECT_GT(frames, 80);             // 100 ms made up at 1.1 ms a frame
      EXPECT_LT(frames, 200);
    } else {
      EXPECT_GT(longest, 100000);  // one leap
    }
  }
}

}  // namespace
}  // namespace kes
