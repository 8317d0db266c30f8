// What passes between the window's thread and the game's: input in order, whole frames.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sdl/loop.hpp"

namespace kes {
namespace {

InputEvent keyEvent(int code) {
  InputEvent e;
  e.type = InputEvent::Type::KeyDown;
  e.code = code;
  e.text = std::to_string(code);  // something that a half-copied event would show
  return e;
}

TEST(EventQueue, EventsQueuedOnOneThreadArriveOnTheOtherInOrderAndOnce) {
  EventQueue queue;
  constexpr int kEvents = 20000;
  std::thread window([&] {
    std::vector<InputEvent> batch;
    for (int i = 0; i < kEvents;) {
      batch.clear();
      for (int k = 0; k < 1 + i % 7 && i < kEvents; ++k) batch.push_back(keyEvent(i++));
      queue.push(batch);
      queue.push({});  // an empty frame of input changes nothing
    }
  });
  std::vector<InputEvent> got, all;
  while (static_cast<int>(all.size()) < kEvents) {
    queue.takeAll(got);
    all.insert(all.end(), got.begin(), got.end());
  }
  window.join();
  queue.takeAll(got);
  EXPECT_TRUE(got.empty());  // nothing arrives twice
  ASSERT_EQ(all.size(), static_cast<std::size_t>(kEvents));
  for (int i = 0; i < kEvents; ++i) {
    ASSERT_EQ(all[i].code, i);
    ASSERT_EQ(all[i].text, std::to_string(i));
  }
}

TEST(FrameSlot, TheWindowReadsWholeFramesNewestFirstAndEachOnce) {
  FrameSlot slot;
  DrawList out;
  EXPECT_FALSE(slot.take(out));  // nothing published yet

  // Frame n holds n % 300 + 1 rectangles, all at x = n, with the text of n.
  constexpr int kFrames = 5000;
  std::thread game([&] {
    DrawList frame;
    for (int n = 1; n <= kFrames; ++n) {
      frame.clear();
      frame.background = Color{static_cast<std::uint8_t>(n % 256), 0, 0};
      for (int i = 0; i <= n % 300; ++i) frame.rect(n, i, n + 1, i + 1, kWhite, 1, false);
      frame.text(n, 0, std::to_string(n));
      slot.publish(frame);
    }
  });
  int last = 0;
  while (last < kFrames) {
    if (!slot.take(out)) {
      std::this_thread::yield();
      continue;
    }
    const auto& cmds = out.commands();
    ASSERT_FALSE(cmds.empty());
    const int n = static_cast<int>(cmds.back().x);
    ASSERT_GT(n, last) << "an old frame came back";
    ASSERT_EQ(cmds.size(), static_cast<std::size_t>(n % 300 + 2)) << "frame " << n;
    for (std::size_t i = 0; i + 1 < cmds.size(); ++i) ASSERT_EQ(cmds[i].x, n) << "frame " << n;
    ASSERT_EQ(cmds.back().text, std::to_string(n));
    ASSERT_EQ(out.background.r, n % 256);
    last = n;
  }
  game.join();
  EXPECT_FALSE(slot.take(out));  // the newest frame was read; it is not read again
  EXPECT_EQ(out.commands().back().text, std::to_string(kFrames));
}

}  // namespace
}  // namespace kes
