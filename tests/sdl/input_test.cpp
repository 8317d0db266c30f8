// SDL events to game events, and the letterbox that maps window points to the screen.
#include <gtest/gtest.h>

#include "platform/sdl/input_sdl.hpp"
#include "platform/sdl/mixer_device.hpp"
#include "platform/sdl/window.hpp"

namespace kes {
namespace {

TEST(KeyMap, GameCodes) {
  struct Case {
    SDL_Keycode sdl;
    int code;
  };
  const Case cases[] = {
      {SDLK_a, 65},      {SDLK_s, 83},        {SDLK_j, 74},        {SDLK_k, 75},
      {SDLK_l, 76},      {SDLK_p, 80},        {SDLK_z, 90},        {SDLK_SPACE, 32},
      {SDLK_RETURN, 13}, {SDLK_KP_ENTER, 13}, {SDLK_BACKSPACE, 8}, {SDLK_AC_BACK, 8},
      {SDLK_ESCAPE, 27}, {SDLK_F1, -1},       {SDLK_LSHIFT, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(gameKeyCode(c.sdl), c.code) << SDL_GetKeyName(c.sdl);
}

TEST(LetterboxMap, WindowPointsToScreenPoints) {
  struct Case {
    double ww, wh, wx, wy, sx, sy;
  };
  const Case cases[] = {
      {720, 1600, 100, 200, 100, 200},  // same size
      {360, 800, 180, 400, 360, 800},   // half size
      {1080, 1600, 180, 0, 0, 0},       // wide window: 180 px bars left and right
      {1080, 1600, 900, 1600, 720, 1600},
      {720, 2000, 360, 200, 360, 0},   // tall window: 200 px bars above and below
      {1080, 1600, 100, 50, -80, 50},  // in a bar: outside the screen
  };
  for (const Case& c : cases) {
    Letterbox b{c.ww, c.wh};
    Point p = b.toLogical(c.wx, c.wy);
    EXPECT_NEAR(p.x, c.sx, 1e-9) << c.ww << "x" << c.wh;
    EXPECT_NEAR(p.y, c.sy, 1e-9) << c.ww << "x" << c.wh;
  }
  Letterbox wide{1080, 1600};
  Point f = wide.fromNormalized(0.5, 0.25);
  EXPECT_NEAR(f.x, 360, 1e-9);
  EXPECT_NEAR(f.y, 400, 1e-9);
}

TEST(WindowSize, FitsNinetyPercentOfTheDesktopInPortrait) {
  int w, h;
  fitWindow(1920, 1040, w, h);
  EXPECT_EQ(h, 936);
  EXPECT_EQ(w, 421);
  fitWindow(300, 2000, w, h);  // narrow: the width decides
  EXPECT_EQ(w, 300);
  EXPECT_EQ(h, 666);
}

SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST(SdlInputTranslate, FingersBecomePointersThroughTheLetterbox) {
  SdlInput in;
  Letterbox box{1080, 1600};
  std::vector<InputEvent> out;
  in.translate(finger(SDL_FINGERDOWN, 77, 0.5f, 0.5f), box, out);
  in.translate(finger(SDL_FINGERDOWN, 12, 0.25f, 0.5f), box, out);
  in.translate(finger(SDL_FINGERMOTION, 12, 0.3f, 0.5f), box, out);
  in.translate(finger(SDL_FINGERUP, 77, 0.5f, 0.5f), box, out);
  in.translate(finger(SDL_FINGERDOWN, 5, 0.5f, 0.1f), box, out);  // takes the free pointer 0
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].type, InputEvent::Type::PointerDown);
  EXPECT_EQ(out[0].pointer, 0);
  EXPECT_NEAR(out[0].x, 360, 1e-3);
  EXPECT_NEAR(out[0].y, 800, 1e-3);
  EXPECT_EQ(out[1].pointer, 1);
  EXPECT_NEAR(out[1].x, 90, 1e-3);
  EXPECT_EQ(out[2].type, InputEvent::Type::PointerMove);
  EXPECT_EQ(out[2].pointer, 1);
  EXPECT_EQ(out[3].type, InputEvent::Type::PointerUp);
  EXPECT_EQ(out[3].pointer, 0);
  EXPECT_EQ(out[4].pointer, 0);
  EXPECT_NEAR(out[4].y, 160, 1e-3);
  // Focus loss lets every finger go.
  out.clear();
  in.releaseFingers(out);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type, InputEvent::Type::PointerUp);
}

TEST(SdlInputTranslate, MouseKeysAndPauses) {
  SdlInput in;
  Letterbox box;
  std::vector<InputEvent> out;
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 40;
  e.button.y = 50;
  in.translate(e, box, out);
  e.button.button = SDL_BUTTON_RIGHT;
  in.translate(e, box, out);
  e.button.which = SDL_TOUCH_MOUSEID;  // a finger's copy as a mouse: dropped
  e.button.button = SDL_BUTTON_LEFT;
  in.translate(e, box, out);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_j;
  in.translate(k, box, out);
  k.key.repeat = 1;  // auto-repeat is no new press
  in.translate(k, box, out);
  SDL_Event w{};
  w.type = SDL_WINDOWEVENT;
  w.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  in.translate(w, box, out);
  SDL_Event bg{};
  bg.type = SDL_APP_WILLENTERBACKGROUND;
  in.translate(bg, box, out);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0].type, InputEvent::Type::PointerDown);
  EXPECT_EQ(out[0].x, 40);
  EXPECT_EQ(out[1].type, InputEvent::Type::RightDown);
  EXPECT_EQ(out[2].type, InputEvent::Type::KeyDown);
  EXPECT_EQ(out[2].code, key::J);
  EXPECT_EQ(out[3].type, InputEvent::Type::OsPause);
  EXPECT_EQ(out[4].type, InputEvent::Type::OsPause);
}

// SDL's millisecond stamps onto the monotonic clock, right across their wrap after 49 days.
TEST(SdlInputTranslate, EventStampsOnTheMonotonicClock) {
  const std::int64_t now = 5'000'000'000;
  const struct {
    Uint32 stamp, nowMs;
    std::int64_t want;
  } cases[] = {
      {1000, 1040, now - 40'000},
      {1040, 1040, now},
      {0xFFFFFFF0u, 0x10u, now - 32'000},  // the clock wrapped in between
      {1050, 1040, now},                   // a stamp after now reads as now
      {0, 50'000, now},                    // ten seconds and more: made up by hand
  };
  for (const auto& c : cases) EXPECT_EQ(sdlEventMicros(c.stamp, c.nowMs, now), c.want) << c.stamp;
  // A translated event carries its stamp: at most the ticks between its stamp and now.
  SdlInput in;
  std::vector<InputEvent> out;
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_j;
  k.common.timestamp = SDL_GetTicks();
  const std::int64_t before = monotonicMicros();
  in.translate(k, Letterbox{}, out);
  ASSERT_EQ(out.size(), 1u);
  EXPECT_LE(out[0].stampMicros, monotonicMicros());
  EXPECT_GE(out[0].stampMicros, before - 2000);
}

}  // namespace
}  // namespace kes
