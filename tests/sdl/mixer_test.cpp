// The mixer without a sound card: blocks are mixed by hand and read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "platform/options.hpp"
#include "platform/sdl/mixer.hpp"

namespace kes {
namespace {

// Sound i: `frames` samples of constant value; sound 9: a ramp 0, 1, 2 ... (as int16 steps).
std::shared_ptr<const Pcm> makePcm(int frames, std::int16_t value, bool ramp = false) {
  auto p = std::make_shared<Pcm>();
  p->samples.resize(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) p->samples[i] = ramp ? static_cast<std::int16_t>(i) : value;
  return p;
}

class MixerTest : public ::testing::Test {
 protected:
  MixerTest()
      : audio(
            [this](int i) -> std::shared_ptr<const Pcm> {
              if (unmade.count(i)) return nullptr;  // still being made
              return sounds.count(i) ? sounds[i] : std::make_shared<const Pcm>();
            },
            [this] { return now; }, MixerAudio::Feeding::OnCollect) {
    sounds[0] = makePcm(1000, 8192);  // 0.25 in float
    sounds[1] = makePcm(100, 0, true);
    sounds[2] = makePcm(44100 * 2, 4096);
    sounds[3] = makePcm(44100, 100);
  }
  // Mixes a block of n mono frames; returns sample values scaled back to int16 steps.
  std::vector<double> block(int n) {
    std::vector<float> out(static_cast<std::size_t>(n) * 2);
    audio.feedStreams();  // as the worker would have, long before
    audio.core().mix(out.data(), n, 2, now);
    std::vector<double> mono(n);
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out[2 * i], out[2 * i + 1]);  // both channels carry the voice
      mono[i] = out[2 * i] * 32768.0;
    }
    return mono;
  }
  std::map<int, std::shared_ptr<const Pcm>> sounds;
  std::set<int> unmade;
  std::int64_t now = 0;
  MixerAudio audio;
};

TEST_F(MixerTest, VoiceStartsOnTheFrameAskedFor) {
  block(64);  // device frame counter at 64
  MixCommand c;
  c.op = MixCommand::Op::Play;
  c.slot = 3;
  c.seq = 1;
  c.pcm = sounds[1].get();
  c.startAt = 64 + 37;
  ASSERT_TRUE(audio.core().send(c));
  std::vector<double> out = block(64);
  for (int i = 0; i < 37; ++i) ASSERT_EQ(out[i], 0) << i;
  for (int i = 37; i < 64; ++i) ASSERT_NEAR(out[i], i - 37, 1e-3) << i;
  // A play through the interface starts at the first frame of the next block.
  audio.play(1, 0, false);
  out = block(16);
  EXPECT_NEAR(out[0], 27, 1e-3);      // the earlier voice, now at 27 ...
  EXPECT_NEAR(out[5], 32 + 5, 1e-3);  // ... plus the new one from 0
}

TEST_F(MixerTest, LoopWrapsAndOnceEnds) {
  audio.play(1, 0, true);
  std::vector<double> out = block(250);
  for (int i = 0; i < 250; ++i) ASSERT_NEAR(out[i], i % 100, 1e-3) << i;
  EXPECT_TRUE(audio.isPlaying(1));
  EXPECT_NEAR(audio.position(1), 50.0 / kSampleRate, 1e-9);

  audio.stopAll();
  audio.play(1, 0, false);
  out = block(150);
  EXPECT_NEAR(out[99], 99, 1e-3);
  EXPECT_EQ(out[100], 0);
  EXPECT_FALSE(audio.isPlaying(1));
  EXPECT_EQ(audio.position(1), 0);
}

TEST_F(MixerTest, PausedSoundsStayPlayingAndResumeWhereTheyStopped) {
  audio.play(1, 0, false);
  audio.play(0, 0, false);
  block(10);
  audio.pauseAll();
  std::vector<double> out = block(20);
  for (double v : out) ASSERT_EQ(v, 0);
  EXPECT_TRUE(audio.isPlaying(1));
  EXPECT_NEAR(audio.position(1), 10.0 / kSampleRate, 1e-9);
  audio.resume(1);  // only the one named
  out = block(5);
  EXPECT_NEAR(out[0], 10, 1e-3);
  EXPECT_NEAR(out[4], 14, 1e-3);
  EXPECT_NEAR(audio.position(0), 10.0 / kSampleRate, 1e-9);
}

TEST_F(MixerTest, GainScalesAndNegativeIsSilence) {
  struct Case {
    double gain;
    double volume;  // the player's level, on top of the game's gain
    double expected;
  };
  for (Case c : {Case{1, 1, 8192}, Case{0.5, 1, 4096}, Case{0, 1, 0}, Case{-1, 1, 0},
                 Case{0.5, volumeGain(50), 1024}, Case{1, volumeGain(0), 0}}) {
    audio.setMasterGain(c.gain);
    audio.core().setVolume(static_cast<float>(c.volume));
    audio.stopAll();
    audio.play(0, 0, false);
    EXPECT_NEAR(block(4)[2], c.expected, 1e-2) << c.gain << " at " << c.volume;
    EXPECT_EQ(audio.masterGain(), c.gain);  // the game sees its own gain only
  }
}

TEST_F(MixerTest, CopiesAddUntouchedBelowTheLimitAndAreLimitedAboveIt) {
  audio.play(0, 0, false);
  audio.play(0, 0, false);
  EXPECT_NEAR(block(4)[0], 2 * 8192, 1e-2);             // 0.5: the limiter leaves it alone
  for (int i = 0; i < 3; ++i) audio.play(0, 0, false);  // 5 x 0.25 would clip
  const double ceiling = Limiter::kThreshold * 32768.0;
  for (double v : block(64)) EXPECT_NEAR(v, ceiling, 0.5);
}

TEST_F(MixerTest, SeekIsReportedAtOnceAndTakesEffectNextBlock) {
  audio.play(2, 0, false);
  block(100);
  audio.setPosition(2, 1.5);
  EXPECT_NEAR(audio.position(2), 1.5, 1e-9);  // before the callback has seen it
  block(100);
  EXPECT_NEAR(audio.position(2), 1.5 + 100.0 / kSampleRate, 1e-6);
  audio.setPosition(2, 99);  // past the end: clamped, and the sound ends at the next block
  block(10);
  EXPECT_FALSE(audio.isPlaying(2));
}

TEST_F(MixerTest, HeardPositionFollowsTheDeviceAndTakesOffLatency) {
  audio.latencySeconds = 0.010;
  audio.play(2, 0, false);
  EXPECT_LT(audio.heardPosition(2), 0);  // not mixed yet
  now = 1000000;
  block(441);  // 10 ms
  // Just after the block: its first frame is being played, less the latency.
  EXPECT_NEAR(audio.heardPosition(2), 0.0 - 0.010, 1e-6);
  now += 5000;
  EXPECT_NEAR(audio.heardPosition(2), 0.005 - 0.010, 1e-6);
  now += 50000;  // the device starves: never more than one block on
  EXPECT_NEAR(audio.heardPosition(2), 0.010 - 0.010, 1e-6);
  EXPECT_LT(audio.heardPosition(7), 0);  // not playing
}

// The browser mixes a ring of blocks ahead of what is heard; the output's own clock says how
// far, at any moment (here: heard from 1 s on, at the device's rate, never past what is mixed).
TEST_F(MixerTest, HeardPositionMixedAheadComesFromTheOutputClock) {
  audio.framesAhead = [this](std::int64_t at) {
    const double heard = std::max(0.0, static_cast<double>(at - 1000000) * 44100 / 1e6);
    return static_cast<double>(audio.core().deviceFrames()) -
           std::min(heard, static_cast<double>(audio.core().deviceFrames()));
  };
  audio.play(2, 0, false);
  now = 1000000;
  for (int i = 0; i < 20; ++i) block(441);  // 200 ms ahead at once
  EXPECT_NEAR(audio.heardPosition(2), 0.0, 1e-6);
  now += 50000;
  EXPECT_NEAR(audio.heardPosition(2), 0.050, 1e-6);
  now += 500000;  // the ring ran dry: the sound stands at the end of what was mixed
  EXPECT_NEAR(audio.heardPosition(2), 0.200, 1e-6);
  // A sound made late starts where it would be by the time its first block is heard.
  audio.stopAll();
  now = 3000000;  // the ring has played all of it: nothing ahead
  unmade.insert(3);
  audio.play(3, 0, false);
  block(441);
  now += 100000;  // made 100 ms on, and 10 ms of blocks are ahead of the ear by then
  unmade.erase(3);
  audio.framesAhead = [](std::int64_t) { return 441.0; };
  audio.collect();
  EXPECT_NEAR(audio.position(3), 0.110, 1e-6);
}

TEST_F(MixerTest, FullVoicesGoToTheMoreImportantSound) {
  for (int i = 0; i < MixerCore::kVoices; ++i) audio.play(3, 5, false);
  block(4);
  audio.play(0, 1, false);  // less important than all: not played
  EXPECT_FALSE(audio.isPlaying(0));
  audio.play(0, 9, false);
  EXPECT_TRUE(audio.isPlaying(0));
  std::vector<double> out = block(4);
  EXPECT_NEAR(out[0], 8192 + (MixerCore::kVoices - 1) * 100.0, 1e-2);  // one voice taken
}

TEST_F(MixerTest, BuffersAreReleasedOnlyAfterTheCallbackLetGo) {
  std::weak_ptr<const Pcm> held = sounds[2];
  audio.play(2, 0, false);
  sounds.erase(2);
  block(4);
  audio.stopAll();
  EXPECT_FALSE(held.expired());  // the callback may still be in the block that read it
  block(4);
  block(4);
  audio.collect();
  EXPECT_TRUE(held.expired());
  EXPECT_EQ(audio.heldBuffers(), 0u);
}

TEST_F(MixerTest, AStalledCallbackNeverLosesABufferItStillReads) {
  std::weak_ptr<const Pcm> held = sounds[2];
  audio.play(2, 0, true);
  sounds.erase(2);
  // No block mixed for a long while: the queue fills and the stop below is dropped.
  for (std::size_t i = 0; i < CommandQueue::kCapacity + 10; ++i) audio.pauseAll();
  audio.stopAll();
  EXPECT_GT(audio.droppedCommands(), 0u);
  for (int i = 0; i < 4; ++i) block(64);
  audio.collect();
  EXPECT_FALSE(held.expired());  // the callback's voice still points at it
}

TEST_F(MixerTest, UnknownSoundPlaysNothing) {
  audio.play(42, 0, true);
  EXPECT_FALSE(audio.isPlaying(42));
  for (double v : block(8)) EXPECT_EQ(v, 0);
}

// A sound whose buffer comes late counts as playing from its start, and its voice begins
// where the sound would be by then: paused time does not count, a seek moves it.
TEST_F(MixerTest, ASoundMadeLateStartsWhereItWouldBeByThen) {
  struct Case {
    const char* what;
    bool loop;
    std::int64_t pauseAt, resumeAt;  // -1: never
    double seekTo;                   // < 0: no seek (done at 0.1 s)
    std::int64_t madeAt;
    double expected;  // seconds into the sound at its first heard frame; < 0: ended unheard
  };
  for (Case c : {Case{"plain", false, -1, -1, -1, 250000, 0.25},
                 Case{"paused while waiting", false, 100000, 500000, -1, 600000, 0.2},
                 Case{"still paused when made", false, 100000, 900000, -1, 600000, 0.1},
                 Case{"seeked while waiting", false, -1, -1, 1.0, 300000, 1.2},
                 Case{"looped past its end", true, -1, -1, -1, 2500000, 0.5},
                 Case{"ended before made", false, -1, -1, -1, 2500000, -1}}) {
    SCOPED_TRACE(c.what);
    audio.stopAll();
    for (int i = 0; i < 3; ++i) block(16);
    now = 0;
    auto ramp = std::make_shared<Pcm>();  // sample i is i / 8: its value says where it is
    ramp->samples.resize(44100 * 2);
    for (std::size_t i = 0; i < ramp->samples.size(); ++i)
      ramp->samples[i] = static_cast<std::int16_t>(i / 8);
    sounds[5] = ramp;
    unmade.insert(5);
    audio.play(5, 0, c.loop);
    EXPECT_TRUE(audio.isPlaying(5));
    EXPECT_LT(audio.heardPosition(5), 0);
    // The frame loop collects every frame; the events fall between.
    for (std::int64_t t = 0; t <= std::max(c.madeAt, c.resumeAt) + 50000; t += 50000) {
      now = t;
      if (t == c.pauseAt) audio.pauseAll();
      if (t == c.resumeAt) audio.resume(5);
      if (t == 100000 && c.seekTo >= 0) audio.setPosition(5, c.seekTo);
      if (t == c.madeAt) unmade.erase(5);
      audio.collect();
      if (t == c.madeAt) break;
      for (double v : block(16)) ASSERT_EQ(v, 0) << "heard before it was made, at " << t;
    }
    if (c.expected < 0) {
      EXPECT_FALSE(audio.isPlaying(5));
      continue;
    }
    const std::vector<double> out = block(16);
    if (now < c.resumeAt) {  // made while paused: it waits for its resume
      EXPECT_EQ(out[0], 0);
      EXPECT_NEAR(audio.position(5), c.expected, 1e-9);
      continue;
    }
    EXPECT_NEAR(out[0], std::floor(c.expected * 44100 / 8), 1.0);
  }
}

// The samples of the streamed and the held test sound: no two neighbours alike, so a sample
// from the wrong place shows.
std::int16_t sampleAt(std::int64_t i) {
  return static_cast<std::int16_t>((i * 7919) % 20011 - 10005);
}

// A stream of sampleAt(0 .. frames - 1), as a synthesised track would give it, whose readers
// say how many of them are alive.
class TestStream : public PcmStream {
 public:
  TestStream(std::int64_t frames, std::shared_ptr<int> live) : frames_(frames), live_(live) {}
  std::int64_t frames() const override { return frames_; }
  std::size_t bytes() const override { return 64; }
  std::unique_ptr<PcmReader> reader() const override {
    return std::make_unique<Reader>(frames_, live_);
  }

 private:
  class Reader : public PcmReader {
   public:
    Reader(std::int64_t frames, std::shared_ptr<int> live) : frames_(frames), live_(live) {
      ++*live_;
    }
    ~Reader() override { --*live_; }
    void seek(std::int64_t f) override { pos_ = std::clamp<std::int64_t>(f, 0, frames_); }
    int read(std::int16_t* out, int n) override {
      int k = 0;
      for (; k < n && pos_ < frames_; ++k) out[k] = sampleAt(pos_++);
      return k;
    }

   private:
    std::int64_t frames_, pos_ = 0;
    std::shared_ptr<int> live_;
  };
  std::int64_t frames_;
  std::shared_ptr<int> live_;
};

// The same sound held whole and streamed plays the same samples at the same positions through
// a late start, blocks of odd sizes, seeks, a pause, its loop or its end.
TEST_F(MixerTest, AStreamedSoundPlaysAsTheSameSoundHeldWhole) {
  constexpr std::int64_t kFrames = 3000;
  auto live = std::make_shared<int>(0);
  auto run = [&](bool streamed, bool loop) {
    audio.stopAll();
    for (int i = 0; i < 3; ++i) block(16);
    audio.collect();
    auto p = std::make_shared<Pcm>();
    if (streamed) {
      p->stream = std::make_shared<TestStream>(kFrames, live);
    } else {
      for (std::int64_t i = 0; i < kFrames; ++i) p->samples.push_back(sampleAt(i));
    }
    sounds[6] = p;
    std::vector<double> heard;
    auto blocks = [&](std::initializer_list<int> sizes) {
      for (int n : sizes) {
        for (double v : block(n)) heard.push_back(v);
        heard.push_back(audio.position(6) * kSampleRate);
        heard.push_back(audio.isPlaying(6));
      }
    };
    now = 0;
    unmade.insert(6);
    audio.play(6, 0, loop);
    blocks({64});
    now = 10000;  // made 10 ms late: starts 441 frames in, and one block's wait on
    unmade.erase(6);
    audio.collect();
    blocks({500, 333, 1});
    audio.setPosition(6, 0.05);  // 2205: into the end or the loop
    blocks({1000, 2048, 7});
    audio.pauseAll();
    blocks({100});
    audio.resume(6);
    audio.setPosition(6, 2999.0 / kSampleRate);  // the last frame
    blocks({5, 777});
    return heard;
  };
  for (bool loop : {false, true}) {
    SCOPED_TRACE(loop ? "looped" : "once");
    const std::vector<double> whole = run(false, loop);
    const std::vector<double> streamed = run(true, loop);
    ASSERT_EQ(streamed.size(), whole.size());
    for (std::size_t i = 0; i < whole.size(); ++i) ASSERT_EQ(streamed[i], whole[i]) << i;
    // It was heard, not silence against silence.
    EXPECT_TRUE(std::any_of(whole.begin(), whole.end(), [](double v) { return v != 0; }));
  }
  // Its reader was made on play, not in the callback, and lives until the callback let go.
  audio.stopAll();
  block(16);
  block(16);
  audio.collect();
  EXPECT_EQ(*live, 0);
  audio.play(6, 0, true);
  EXPECT_EQ(*live, 1);
  block(16);
  audio.stopAll();
  EXPECT_EQ(*live, 1);  // the callback may still be in the block that read it
  block(16);
  block(16);
  audio.collect();
  EXPECT_EQ(*live, 0);
}

}  // namespace
}  // namespace kes
