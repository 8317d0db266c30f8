// The worker that makes sounds ahead: what it makes first, what it keeps, what it forgets.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "platform/sdl/sound_maker.hpp"

namespace kes {
namespace {

// A maker whose making can be held up, with a clock the test moves, that writes down the
// order in which sounds are made. Sound i is i * 1000 frames long.
struct Bench {
  std::mutex m;
  std::condition_variable cv;
  bool open = true;
  std::vector<int> order;
  std::atomic<std::int64_t> now{0};
  SoundMaker maker;

  explicit Bench(std::size_t budget)
      : maker(
            [this](int i) {
              std::unique_lock<std::mutex> lock(m);
              order.push_back(i);
              cv.wait(lock, [this] { return open; });
              auto p = std::make_shared<Pcm>();
              p->samples.assign(static_cast<std::size_t>(i) * 1000, 1);
              return std::shared_ptr<const Pcm>(p);
            },
            8, budget, [this] { return now.load(); }) {}
  void hold() {
    std::lock_guard<std::mutex> lock(m);
    open = false;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(m);
      open = true;
    }
    cv.notify_all();
  }
  // Waits until the worker has begun making `n` sounds.
  void waitStarted(std::size_t n) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(m);
        if (order.size() >= n) return;
      }
      std::this_thread::yield();
    }
  }
};

TEST(SoundMaker, AnswersAtOnceAndMakesEachSoundOnce) {
  Bench b(1 << 20);
  EXPECT_EQ(b.maker.ifMade(3), nullptr);  // not made yet: no waiting
  EXPECT_EQ(b.maker.ifMade(3), nullptr);
  auto pcm = b.maker.get(3);
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(pcm->frames(), 3000u);
  EXPECT_EQ(b.maker.ifMade(3), pcm);  // kept: the same buffer
  EXPECT_EQ(b.maker.made(), 1);
  // Out of range: an empty sound, at once, and nothing made.
  for (int bad : {-1, 8, 1000}) {
    auto empty = b.maker.ifMade(bad);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->frames(), 0u);
  }
  EXPECT_EQ(b.maker.made(), 1);
}

TEST(SoundMaker, TheLatestWishGoesFirstAndStaleOnesAreForgotten) {
  Bench b(1 << 20);
  b.hold();
  b.maker.ifMade(1);
  b.waitStarted(1);  // the worker is busy with 1
  b.now = 100;
  b.maker.ifMade(2);
  b.now = 200;
  b.maker.ifMade(3);  // asked last: made before 2
  b.now = 300;
  b.maker.ifMade(6);
  b.now = 1500000;  // 6 is still asked for; 2 and 3 nobody has asked for in over a second
  b.maker.ifMade(6);
  b.release();
  b.maker.get(6);
  b.maker.get(4);
  std::lock_guard<std::mutex> lock(b.m);
  EXPECT_EQ(b.order, (std::vector<int>{1, 6, 4}));
}

TEST(SoundMaker, KeepsTheMostRecentlyAskedWithinItsBudget) {
  // Sounds of 2000, 4000 and 6000 bytes (2 bytes a frame) with a budget of 10000.
  Bench b(10000);
  b.maker.get(1);
  b.maker.get(2);
  b.maker.ifMade(1);  // 1 is asked again: now 2 is the least recently asked
  b.maker.get(3);     // 2 + 4 + 6 thousand bytes: over, so 2 goes
  EXPECT_EQ(b.maker.keptBytes(), 8000u);
  EXPECT_NE(b.maker.ifMade(1), nullptr);
  EXPECT_NE(b.maker.ifMade(3), nullptr);
  EXPECT_EQ(b.maker.ifMade(2), nullptr);  // made again on asking
  EXPECT_EQ(b.maker.get(2)->frames(), 2000u);
  EXPECT_EQ(b.maker.made(), 4);
  // A sound larger than the whole budget is still kept while it is the newest.
  Bench small(100);
  EXPECT_EQ(small.maker.get(5)->frames(), 5000u);
  EXPECT_NE(small.maker.ifMade(5), nullptr);
}

// A minute of sound made as it plays that holds only `held` bytes.
class HeldStream : public PcmStream {
 public:
  explicit HeldStream(std::size_t held) : held_(held) {}
  std::int64_t frames() const override { return 60 * kSampleRate; }
  std::size_t bytes() const override { return held_; }
  std::unique_ptr<PcmReader> reader() const override { return nullptr; }  // never played here

 private:
  std::size_t held_;
};

TEST(SoundMaker, AStreamCountsWhatItHoldsNotItsLength) {
  // Streams holding 3000, 6000 and 9000 bytes, each a minute long (5 MB were it held whole).
  SoundMaker maker(
      [](int i) {
        auto p = std::make_shared<Pcm>();
        p->stream = std::make_shared<HeldStream>(static_cast<std::size_t>(i) * 3000);
        return std::shared_ptr<const Pcm>(p);
      },
      4, 10000, [] { return std::int64_t{0}; });
  maker.get(1);
  maker.get(2);
  EXPECT_EQ(maker.keptBytes(), 9000u);  // both kept
  EXPECT_NE(maker.ifMade(1), nullptr);
  maker.get(3);  // 18000 bytes: the two asked least recently go, 2 first
  EXPECT_EQ(maker.keptBytes(), 9000u);
  EXPECT_EQ(maker.ifMade(2), nullptr);
}

}  // namespace
}  // namespace kes
