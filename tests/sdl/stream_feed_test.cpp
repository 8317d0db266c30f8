// Streamed sounds read ahead of the callback: the feed's ring gives the stream's samples in
// order through wraps, loops and a filler that fell behind, and the callback itself never
// reads a stream or allocates.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/sdl/mixer.hpp"
#include "platform/sdl/stream_feed.hpp"
#include "tests/sdl/counting_alloc.hpp"

namespace kes {
namespace {

std::int16_t sampleAt(std::int64_t i) {
  return static_cast<std::int16_t>((i * 7919) % 20011 - 10005);
}

// sampleAt(0 .. frames - 1); its readers note the threads that seek and read them.
class NotingStream : public PcmStream {
 public:
  explicit NotingStream(std::int64_t frames) : frames_(frames) {}
  std::int64_t frames() const override { return frames_; }
  std::size_t bytes() const override { return 64; }
  std::unique_ptr<PcmReader> reader() const override { return std::make_unique<Reader>(*this); }
  std::set<std::thread::id> threads() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return threads_;
  }

 private:
  class Reader : public PcmReader {
   public:
    explicit Reader(const NotingStream& s) : s_(s) {}
    void seek(std::int64_t f) override {
      s_.note();
      pos_ = std::clamp<std::int64_t>(f, 0, s_.frames_);
    }
    int read(std::int16_t* out, int n) override {
      s_.note();
      int k = 0;
      for (; k < n && pos_ < s_.frames_; ++k) out[k] = sampleAt(pos_++);
      return k;
    }

   private:
    const NotingStream& s_;
    std::int64_t pos_ = 0;
  };
  void note() const {
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.insert(std::this_thread::get_id());
  }
  std::int64_t frames_;
  mutable std::mutex mutex_;
  mutable std::set<std::thread::id> threads_;
};

// Takes and fills of odd sizes, crossing the ring's end many times; a stretch where the filler
// does not keep up is silence, and what comes after it is the stream's own frame again.
TEST(StreamFeed, GivesTheStreamInOrderThroughWrapsLoopsAndAStarvedStretch) {
  constexpr std::int64_t kRing = StreamFeed::kCapacity;
  struct Case {
    const char* name;
    std::int64_t length, start;
    bool loop;
    bool starves;  // whether the stretch without filling outlasts the ring inside the sound
  };
  const Case cases[] = {
      {"long, once, from the start", 3 * kRing + 123, 0, false, true},
      {"long, once, ending while the ring lasts", 3 * kRing + 123, 2 * kRing + 7, false, false},
      {"short loop, many times round", 5000, 4321, true, true},
      {"loop longer than the ring", 2 * kRing + 9, 2 * kRing, true, true},
      {"start past the end", 1000, 5000, false, false},
  };
  const int takes[] = {1, 441, 512, 4095, 300, 512};
  const int fills[] = {4096, 20000, 777, kRing};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto stream = std::make_shared<NotingStream>(c.length);
    auto feed = StreamFeed::make(stream, c.start, c.loop);
    ASSERT_TRUE(feed);
    const std::int64_t first = std::min(c.start, c.length);
    auto expected = [&](std::int64_t offset) -> std::int16_t {
      std::int64_t f = first + offset;
      if (c.loop) return sampleAt(f % c.length);
      return f < c.length ? sampleAt(f) : 0;
    };
    std::int64_t offset = 0;
    std::int16_t out[4096];
    for (int step = 0; offset < 4 * kRing; ++step) {
      // The filler stands still for 20,000 frames longer than the ring holds.
      const bool starving = offset >= kRing / 2 && offset < kRing / 2 + kRing + 20000;
      if (!starving) feed->fill(fills[step % 4]);
      const int n = takes[step % 6];
      feed->take(out, n);
      for (int i = 0; i < n; ++i) {
        // Starving, what was read before still comes, then silence; never another frame.
        if (starving && out[i] == 0) continue;
        ASSERT_EQ(out[i], expected(offset + i)) << "offset " << offset + i << " step " << step;
      }
      offset += n;
    }
    // Silence inside the sound is counted; past the end of a sound played once it is not.
    if (c.starves)
      EXPECT_GT(feed->starved(), 0);
    else
      EXPECT_EQ(feed->starved(), 0);
  }
}

// The silence of a feed the callback outran is counted by its feeder, after the feed is gone too.
TEST(StreamFeed, TheFeederCountsLateFramesOfFeedsItLetGo) {
  // No worker: a feed is read a stretch ahead as it is added, then only when asked.
  constexpr int kAhead = StreamFeed::kAheadWithoutWorker;
  StreamFeeder feeder(false);
  auto feed = StreamFeed::make(std::make_shared<NotingStream>(3 * StreamFeed::kCapacity), 0, false);
  feeder.add(feed);
  EXPECT_EQ(feed->ahead(), kAhead);
  std::vector<std::int16_t> out(kAhead + 100);
  feed->take(out.data(), static_cast<int>(out.size()));
  EXPECT_EQ(out[kAhead - 1], sampleAt(kAhead - 1));
  EXPECT_EQ(out[kAhead], 0);
  EXPECT_EQ(feeder.starved(), 100);
  // Asked again, it reads on from where the taking stands, that stretch ahead and no more.
  feeder.fillAll();
  EXPECT_EQ(feed->ahead(), kAhead);
  feed->take(out.data(), 10);
  EXPECT_EQ(out[0], sampleAt(kAhead + 100));
  feeder.remove(feed.get());
  feed.reset();
  EXPECT_EQ(feeder.starved(), 100);
}

// The callback's side of a worker-fed stream: it copies what the game thread and the worker
// read, never seeking or reading the stream and never allocating, through a play, a seek and a
// loop. Each block is mixed on a thread of its own, as the sound card's thread would.
TEST(StreamFeed, TheCallbackNeitherReadsAStreamNorAllocates) {
  constexpr std::int64_t kFrames = 3 * StreamFeed::kCapacity;
  auto stream = std::make_shared<NotingStream>(kFrames);
  auto streamed = std::make_shared<Pcm>();
  streamed->stream = stream;
  auto held = std::make_shared<Pcm>();
  held->samples.assign(2000, 0);  // silent, so the stream's samples are read alone
  std::int64_t now = 0;
  MixerAudio audio([&](int i) -> std::shared_ptr<const Pcm> { return i == 0 ? streamed : held; },
                   [&] { return now; });
  std::int64_t played = 0;  // device frames mixed since the stream's start
  std::int64_t base = 0;    // the stream's frame at played == 0
  bool heard = false;
  std::vector<float> out(512 * 2);
  std::set<std::thread::id> callbackThreads;
  auto block = [&](int n) {
    std::thread card([&] {
      test::countAllocations(true);
      audio.core().mix(out.data(), n, 2, now);
      test::countAllocations(false);
    });
    callbackThreads.insert(card.get_id());
    card.join();
    for (int i = 0; i < n; ++i) {
      const double v = out[2 * static_cast<std::size_t>(i)] * 32768.0;
      if (v == 0) continue;  // not read in time: silence, never another frame's sample
      heard = true;
      ASSERT_NEAR(v, sampleAt((base + played + i) % kFrames), 1e-3) << played + i;
    }
    played += n;
    now += n * 1000000 / 44100;
  };
  // Blocks until the worker has caught up with the stream, or a minute (never on a working one).
  auto untilHeard = [&](int n) {
    heard = false;
    const auto give = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!heard && std::chrono::steady_clock::now() < give) {
      block(n);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(heard);
  };
  audio.play(0, 0, true);
  audio.play(1, 0, true);
  untilHeard(256);
  for (int i = 0; i < 20; ++i) block(512);
  const double at = static_cast<double>(kFrames - 3000) / 44100;  // the loop wraps soon after
  audio.setPosition(0, at);
  base = std::llround(at * 44100) - played;
  untilHeard(256);  // its first block applies the seek
  for (int i = 0; i < 40; ++i) block(512);
  EXPECT_EQ(test::allocationsCounted(), 0);
  const std::set<std::thread::id> readers = stream->threads();
  EXPECT_FALSE(readers.empty());
  for (const std::thread::id& t : callbackThreads)
    EXPECT_EQ(readers.count(t), 0u) << "the stream was read in the callback";
}

}  // namespace
}  // namespace kes
