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

}  // namespace
}  // namespace kes
