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

}  // namespace
}  // namespace kes
