#include <gtest/gtest.h>

#include "platform/input.hpp"

namespace kes {
namespace {

InputEvent ev(InputEvent::Type t, double x = 0, double y = 0, int pointer = 0, int code = 0) {
  InputEvent e;
  e.type = t;
  e.x = x;
  e.y = y;
  e.pointer = pointer;
  e.code = code;
  return e;
}
using T = InputEvent::Type;

TEST(Input, KeyPressHoldRelease) {
  InputState in;
  in.beginFrame({ev(T::KeyDown, 0, 0, 0, key::J)});
  EXPECT_TRUE(in.keyPressed(key::J));
  EXPECT_TRUE(in.keyDown(key::J));
  in.beginFrame({});
  EXPECT_FALSE(in.keyPressed(key::J));
  EXPECT_TRUE(in.keyDown(key::J));
  in.beginFrame({ev(T::KeyUp, 0, 0, 0, key::J)});
  EXPECT_TRUE(in.keyReleased(key::J));
  EXPECT_FALSE(in.keyDown(key::J));
  // A press and release inside one frame still counts as both.
  in.beginFrame({ev(T::KeyDown, 0, 0, 0, key::K), ev(T::KeyUp, 0, 0, 0, key::K)});
  EXPECT_TRUE(in.keyPressed(key::K));
  EXPECT_TRUE(in.keyReleased(key::K));
  EXPECT_FALSE(in.keyPressed(-5));
  EXPECT_FALSE(in.keyDown(100000));
}

TEST(Input, TouchRectanglesHoldTheirKeysWhileTouched) {
  InputState in;
  in.addTouchRect({0, 200, 144, 1400, key::A});
  in.addTouchRect({144, 200, 144, 1400, key::S});
  // Two fingers, one in each column.
  in.beginFrame({ev(T::PointerDown, 50, 900, 0), ev(T::PointerDown, 200, 900, 1)});
  EXPECT_TRUE(in.keyPressed(key::A));
  EXPECT_TRUE(in.keyPressed(key::S));
  EXPECT_TRUE(in.buttonPressed(Button::Left));
  in.beginFrame({});
  EXPECT_FALSE(in.keyPressed(key::A));
  EXPECT_TRUE(in.keyDown(key::A));
  in.beginFrame({ev(T::PointerUp, 200, 900, 1)});
  EXPECT_TRUE(in.keyReleased(key::S));
  EXPECT_TRUE(in.keyDown(key::A));
  EXPECT_FALSE(in.buttonReleased(Button::Left));  // the second finger is not the left pointer
  // A finger outside every rectangle presses nothing; sliding into one presses its key.
  in.beginFrame({ev(T::PointerDown, 400, 100, 2)});
  EXPECT_FALSE(in.keyPressed(key::S));
  in.beginFrame({ev(T::PointerMove, 200, 300, 2)});
  EXPECT_TRUE(in.keyPressed(key::S));
  in.clearTouchRects();
  in.beginFrame({});
  EXPECT_TRUE(in.keyReleased(key::S));
}

// A controller's button held as a scene's key: it presses, holds and releases that key as
// the key itself would, and a key held both ways stays held until both let go.
TEST(Input, AliasedKeysHoldTheKeyTheyStandFor) {
  InputState in;
  in.setKeyAliases({{key::PadX, key::S}, {key::PadStart, key::Escape}});
  in.beginFrame({ev(T::KeyDown, 0, 0, 0, key::PadX)});
  EXPECT_TRUE(in.keyPressed(key::S));
  EXPECT_TRUE(in.keyPressed(key::PadX));
  in.beginFrame({ev(T::KeyDown, 0, 0, 0, key::S)});
  EXPECT_TRUE(in.keyPressed(key::S)) << "each physical press counts, as with touch";
  in.beginFrame({ev(T::KeyUp, 0, 0, 0, key::PadX)});
  EXPECT_TRUE(in.keyDown(key::S));
  EXPECT_FALSE(in.keyReleased(key::S));
  in.beginFrame({ev(T::KeyUp, 0, 0, 0, key::S)});
  EXPECT_TRUE(in.keyReleased(key::S));
  // A tap inside one frame presses and releases, as a key's does.
  in.beginFrame({ev(T::KeyDown, 0, 0, 0, key::PadStart), ev(T::KeyUp, 0, 0, 0, key::PadStart)});
  EXPECT_TRUE(in.keyPressed(key::Escape));
  EXPECT_TRUE(in.keyReleased(key::Escape));
  // Without aliases (a new scene) the button is only itself.
  in.clearKeyAliases();
  in.beginFrame({ev(T::KeyDown, 0, 0, 0, key::PadX)});
  EXPECT_TRUE(in.keyPressed(key::PadX));
  EXPECT_FALSE(in.keyDown(key::S));
  // Codes out of range are left out, never indexed.
  in.setKeyAliases({{-1, key::S}, {key::PadA, 9999}, {key::PadA, key::PadA}});
  in.beginFrame({ev(T::KeyDown, 0, 0, 0, key::PadA)});
  EXPECT_EQ(in.pressedKeys(), std::vector<int>{key::PadA});
}

TEST(Input, SimulatedReleaseAndOsPause) {
  InputState in;
  in.beginFrame({ev(T::OsPause)});
  EXPECT_TRUE(in.osPaused());
  in.simulateKeyRelease(key::Escape);
  EXPECT_TRUE(in.keyReleased(key::Escape));
  in.beginFrame({});
  EXPECT_FALSE(in.osPaused());
  EXPECT_FALSE(in.keyReleased(key::Escape));
}

// A press keeps the age of the event that made it, by key or through a touch rectangle, and
// only for the frame of the press.
TEST(Input, APressKeepsTheAgeOfItsEvent) {
  auto aged = [](InputEvent e, std::int64_t age) {
    e.ageMicros = age;
    return e;
  };
  InputState in;
  in.addTouchRect({0, 200, 144, 1400, key::A});
  in.addTouchRect({144, 200, 144, 1400, key::S});
  // The second press of J in the frame comes after a release: the first press's age counts.
  in.beginFrame({aged(ev(T::KeyDown, 0, 0, 0, key::J), 40000), ev(T::KeyUp, 0, 0, 0, key::J),
                 aged(ev(T::KeyDown, 0, 0, 0, key::J), 1000),
                 aged(ev(T::PointerDown, 50, 900, 0), 16000)});
  EXPECT_EQ(in.pressAgeMicros(key::J), 40000);
  EXPECT_EQ(in.pressAgeMicros(key::A), 16000);
  EXPECT_EQ(in.pressAgeMicros(key::S), 0);
  in.beginFrame({aged(ev(T::PointerMove, 200, 900, 0), 7000)});  // slides into S's column
  EXPECT_TRUE(in.keyPressed(key::S));
  EXPECT_EQ(in.pressAgeMicros(key::S), 7000);
  EXPECT_EQ(in.pressAgeMicros(key::J), 0) << "held, not pressed this frame";
  in.beginFrame({ev(T::KeyUp, 0, 0, 0, key::J)});
  in.beginFrame({ev(T::KeyDown, 0, 0, 0, key::J)});
  EXPECT_EQ(in.pressAgeMicros(key::J), 0) << "an event on time";
}

// Stamped events get their age as of the frame's start; an age beyond the bound, or a stamp
// from the future, is taken as of the arrival, and only the old ones are counted.
TEST(Input, EventsAreAgedAsOfTheFrameAndBounded) {
  auto stamped = [](std::int64_t stamp, std::int64_t age = 0) {
    InputEvent e = keyDown(key::J);
    e.stampMicros = stamp;
    e.ageMicros = age;
    return e;
  };
  const std::int64_t start = 10'000'000;
  std::vector<InputEvent> events{stamped(start - 40000),
                                 stamped(start - kMaxInputAgeMicros),
                                 stamped(start - kMaxInputAgeMicros - 1),
                                 stamped(start + 500),
                                 stamped(0, 100000),
                                 stamped(0, kMaxInputAgeMicros + 1)};
  EXPECT_EQ(ageEvents(events, start), 2);
  const std::int64_t want[] = {40000, kMaxInputAgeMicros, 0, 0, 100000, 0};
  for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].ageMicros, want[i]) << i;
}

}  // namespace
}  // namespace kes
