// The desktop's frame loops run under SDL's dummy drivers: what the game is told is held when
// the dialog opens, and the two drivers giving the game the same frames for the same input.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/game.hpp"
#include "platform/headless/headless.hpp"
#include "platform/sdl/dialog.hpp"
#include "platform/sdl/loop.hpp"

namespace kes {
namespace {

// Runs the test's script in every logic frame.
class Script : public Entity {
 public:
  static inline const KindId kKind = kindId("loop_script");
  Script() : Entity(kKind) {}
  std::function<void(Game&)> each;
  void onUpdate() override {
    if (each) each(game());
  }
  void onDraw() override {}
};

// SDL's event queue for one test; events are added a batch at a time, so that the window's
// thread takes a batch whole.
class SdlEvents {
 public:
  SdlEvents() { ok_ = SDL_Init(SDL_INIT_VIDEO) == 0; }
  ~SdlEvents() { SDL_Quit(); }
  bool ok() const { return ok_; }

  static void push(std::vector<SDL_Event> batch) {
    for (SDL_Event& e : batch) e.common.timestamp = SDL_GetTicks();
    SDL_PeepEvents(batch.data(), static_cast<int>(batch.size()), SDL_ADDEVENT, SDL_FIRSTEVENT,
                   SDL_LASTEVENT);
  }

 private:
  bool ok_ = false;
};

SDL_Event keyEvent(Uint32 type, SDL_Keycode k) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = k;
  return e;
}

SDL_Event fingerEvent(Uint32 type, SDL_FingerID id) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = 0.5f;
  e.tfinger.y = 0.5f;
  return e;
}

// Runs a game of one scene whose script entity calls `each` every frame, until it asks to
// quit or `maxFrames` have run, at 1000 frames a second. Without the window's dialog, the game
// has one that answers nothing.
void runScript(bool singleThread, std::function<void(Game&)> each, SdlTextDialog* dialog,
               int maxFrames) {
  EventLog log;
  log.enabled = false;  // as in the window, which logs nothing
  HeadlessAudio audio([](int) { return 1.0; }, &log);
  HeadlessBrowser browser(&log);
  HeadlessDialog noDialog(&log);
  HeadlessAds ads(&log);
  HeadlessClock clock;
  Services services{
      audio, browser, dialog ? static_cast<TextDialog&>(*dialog) : noDialog, ads, clock, log, {}};
  SceneDef scene;
  scene.name = "loop";
  scene.place<Script>(0, 0, [each](Script& s) { s.each = each; });
  Game game(services, {scene});
  game.canQuit = true;
  game.setTargetFps(1000);
  game.start();
  FrontEndParts parts;
  parts.dialog = dialog;
  LoopOptions options;
  options.singleThread = singleThread;
  options.maxFrames = maxFrames;
  runLoop(game, parts, options);
}

constexpr int kLane = 'L';  // held while a pointer lies anywhere on the screen

struct HeldCase {
  const char* what;
  SDL_Event press, lift;
  bool (*held)(Game&);
};

class DialogHandOffTest : public ::testing::TestWithParam<bool> {};

// Something is held, the game opens the dialog; the game must see it let go while the dialog
// is open, and nothing held once the dialog (which took the lifting) has closed.
TEST_P(DialogHandOffTest, WhatIsHeldWhenTheDialogOpensIsLetGoInTheGame) {
  const bool singleThread = GetParam();
  const HeldCase cases[] = {
      {"a key", keyEvent(SDL_KEYDOWN, SDLK_a), keyEvent(SDL_KEYUP, SDLK_a),
       [](Game& g) { return g.input().keyDown('A'); }},
      {"a finger on a lane", fingerEvent(SDL_FINGERDOWN, 5), fingerEvent(SDL_FINGERUP, 5),
       [](Game& g) { return g.input().keyDown(kLane) || g.input().buttonDown(Button::Left); }},
  };
  for (const HeldCase& c : cases) {
    SdlEvents sdl;
    ASSERT_TRUE(sdl.ok()) << SDL_GetError();
    SdlTextDialog dialog;
    enum class Step { Press, Hold, Release, Answer, After, Done } step = Step::Press;
    bool releasedInTheGame = false, answered = false, heldAfter = false;
    int after = 0;
    runScript(
        singleThread,
        [&](Game& g) {
          switch (step) {
            case Step::Press:
              g.input().clearTouchRects();
              g.input().addTouchRect({0, 0, 720, 1600, kLane});
              SdlEvents::push({c.press});
              step = Step::Hold;
              break;
            case Step::Hold:
              if (!c.held(g)) break;
              g.services().dialog.open("FPS Game", "60");
              step = Step::Release;
              break;
            case Step::Release:
              if (c.held(g)) break;
              releasedInTheGame = true;
              // Lifted while the dialog is open, which then confirms.
              SdlEvents::push({c.lift, keyEvent(SDL_KEYDOWN, SDLK_RETURN)});
              step = Step::Answer;
              break;
            case Step::Answer:
              if (g.input().dialogResults().empty()) break;
              answered = true;
              step = Step::After;
              break;
            case Step::After:
              heldAfter = heldAfter || c.held(g);
              if (++after == 50) {
                step = Step::Done;
                g.requestQuit();
              }
              break;
            case Step::Done:
              break;
          }
        },
        &dialog, 5000);
    EXPECT_TRUE(releasedInTheGame) << c.what;
    EXPECT_TRUE(answered) << c.what;
    EXPECT_FALSE(heldAfter) << c.what << ": stuck after the dialog";
    EXPECT_EQ(step, Step::Done) << c.what;
  }
}

INSTANTIATE_TEST_SUITE_P(Drivers, DialogHandOffTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "OneThread" : "TwoThreads"; });

// The logic frames that carry input, as the game sees them: pressed, released and held keys.
struct InputFrame {
  std::vector<int> pressed, released, held;
  bool operator==(const InputFrame&) const = default;
};

std::vector<InputFrame> framesFor(bool singleThread,
                                  const std::vector<std::vector<SDL_Event>>& batches) {
  std::vector<InputFrame> seen;
  std::size_t next = 0;
  bool waiting = false;
  runScript(
      singleThread,
      [&](Game& g) {
        const InputState& in = g.input();
        if (!in.pressedKeys().empty() || !in.releasedKeys().empty()) {
          InputFrame f{in.pressedKeys(), in.releasedKeys(), {}};
          for (int k : {'A', 'B', 'C'})
            if (in.keyDown(k)) f.held.push_back(k);
          seen.push_back(f);
          waiting = false;
        }
        if (waiting) return;
        if (next == batches.size()) {
          g.requestQuit();
          return;
        }
        SdlEvents::push(batches[next++]);  // the next batch once the last has been seen
        waiting = true;
      },
      nullptr, 5000);
  return seen;
}

TEST(FrameDrivers, OneAndTwoThreadsGiveTheSameFramesForTheSameInput) {
  const Uint32 down = SDL_KEYDOWN, up = SDL_KEYUP;
  const std::vector<std::vector<SDL_Event>> batches = {
      {keyEvent(down, SDLK_a)},
      {keyEvent(down, SDLK_b), keyEvent(up, SDLK_a)},
      {keyEvent(down, SDLK_a), keyEvent(up, SDLK_a)},  // a tap within one frame
      {keyEvent(down, SDLK_c), keyEvent(up, SDLK_b)},
      {keyEvent(up, SDLK_c), keyEvent(down, SDLK_c)},
      {keyEvent(up, SDLK_c)},
  };
  std::vector<InputFrame> one, two;
  {
    SdlEvents sdl;
    ASSERT_TRUE(sdl.ok()) << SDL_GetError();
    one = framesFor(true, batches);
  }
  {
    SdlEvents sdl;
    ASSERT_TRUE(sdl.ok()) << SDL_GetError();
    two = framesFor(false, batches);
  }
  ASSERT_EQ(one.size(), batches.size());
  EXPECT_EQ(one, two);
  // The tap within one frame is a press and a release, nothing left held.
  EXPECT_EQ(one[2].pressed, std::vector<int>{'A'});
  EXPECT_EQ(one[2].released, std::vector<int>{'A'});
  EXPECT_EQ(one[2].held, std::vector<int>{'B'});
}

}  // namespace
}  // namespace kes
