/*
 * Pins down the frame in which an entity's countdown fires. The parameterized test arms slot 7 in
 * frame 2 from one chosen handler and expects a single firing exactly n frames later, whichever
 * handler armed it. Two further tests cover a handler that re-arms its own slot, and countdowns
 * that are frozen while parked or switched off with zero.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace kes::test {
namespace {

// Sets countdown `slot` to n from a chosen phase of frame 2 and records the frame it fires in.
class Arm : public Entity {
 public:
  static inline const KindId kKind = kindId("arm");
  enum class Phase { Begin, Countdown, Key, Update, End, Draw };
  Arm() : Entity(kKind) { sprite = &kBox; }
  Phase phase = Phase::Update;
  int n = 1, slot = 7;
  std::vector<std::uint64_t> fired;

  // Handlers run again in later frames, so the check for frame 2 keeps the slot from being armed
  // anew and the firing recorded more than once.
  void maybeArm(Phase p) {
    if (p == phase && game().frameNumber() == 2) setCountdown(slot, n);
  }
  void onBeginUpdate() override { maybeArm(Phase::Begin); }
  void onCountdown(int s) override {
    if (s == slot) fired.push_back(game().frameNumber());
  }
  void onKeyPressed(int) override { maybeArm(Phase::Key); }
  void onUpdate() override { maybeArm(Phase::Update); }
  void onEndUpdate() override { maybeArm(Phase::End); }
  void onDraw() override { maybeArm(Phase::Draw); }
};

// Arms slot 7 from the countdown phase: slot 0's handler does it in frame 2.
class ArmFromSlot : public Arm {
 public:
  // No maybeArm call passes Phase::Countdown, so the base class never arms in these cases and only
  // slot 0 does. The base handler still has to run: it ignores slot 0 and records slot 7.
  void onCountdown(int s) override {
    if (s == 0) setCountdown(slot, n);
    Arm::onCountdown(s);
  }
};

struct Case {
  Arm::Phase phase;
  int n;
};

class CountdownTiming : public ::testing::TestWithParam<Case> {};

TEST_P(CountdownTiming, SetToNInFrameFRunsInFrameFPlusN) {
  Case c = GetParam();
  SceneDef d;
  d.name = "s";
  if (c.phase == Arm::Phase::Countdown)
    d.place<ArmFromSlot>(0, 0, [c](ArmFromSlot& a) {
      a.phase = c.phase;
      a.n = c.n;
      a.setCountdown(0, 2);  // set at scene start (frame 0): fires in frame 2
    });
  else
    d.place<Arm>(0, 0, [c](Arm& a) {
      a.phase = c.phase;
      a.n = c.n;
    });
  World w({d});
  InputEvent k;
  k.code = key::A;
  w.frame();
  // The key goes in with frame 2 because the Key case can arm only from onKeyPressed in that
  // frame; the other phases ignore it.
  w.frame({k});
  // Runs on to frame 8. The largest n is 4, due in frame 6, so an unwanted second firing has
  // frames left in which to show.
  for (int i = 0; i < 6; ++i) w.frame();
  auto* a = static_cast<Arm*>(w.scene().awake()[0]);
  ASSERT_EQ(a->fired.size(), 1u);
  EXPECT_EQ(a->fired[0], 2u + static_cast<unsigned>(c.n));
}

INSTANTIATE_TEST_SUITE_P(EveryPhase, CountdownTiming,
                         ::testing::Values(Case{Arm::Phase::Begin, 1}, Case{Arm::Phase::Begin, 3},
                                           Case{Arm::Phase::Countdown, 1},
                                           Case{Arm::Phase::Countdown, 2}, Case{Arm::Phase::Key, 1},
                                           Case{Arm::Phase::Update, 1}, Case{Arm::Phase::Update, 4},
                                           Case{Arm::Phase::End, 2}, Case{Arm::Phase::Draw, 1}));

TEST(Countdown, ReArmingToOneFromItsHandlerRunsEveryFrame) {
  SceneDef d;
  d.name = "s";
  d.place<Probe>(0, 0, [](Probe& p) {
    p.setCountdown(5, 1);
    p.onCountdownDo = [](Probe& self, int slot) {
      // Set to 1 at scene start, the slot fires in frame 1. Its handler re-arms it in frames 1, 2
      // and 3 but not in 4, so it fires four times and the last two frames stay silent.
      if (slot == 5 && self.game().frameNumber() < 4) self.setCountdown(5, 1);
    };
  });
  Log log;
  World w({d});
  // The log is declared before the world and so outlives it, which keeps this pointer valid while
  // the world is torn down.
  static_cast<Probe*>(w.scene().awake()[0])->log_ = &log;
  w.frames(6);
  EXPECT_EQ(std::count(log.lines.begin(), log.lines.end(), "p:countdown5"), 4);
}

TEST(Countdown, ParkedFramesDoNotCountAndZeroSwitchesOff) {
  SceneDef d;
  d.name = "s";
  d.place<Arm>(0, 0, [](Arm& a) {
    a.phase = Arm::Phase::Update;
    a.n = 3;
  });
  World w({d});
  auto* a = static_cast<Arm*>(w.scene().awake()[0]);
  w.frames(3);  // armed in frame 2, one frame counted in frame 3
  a->park();
  w.frames(10);
  EXPECT_TRUE(a->fired.empty());
  EXPECT_EQ(a->countdown(7), 2);
  w.scene().wake(Arm::kKind);
  w.frames(2);
  ASSERT_EQ(a->fired.size(), 1u);
  // Frame 3 left 2 on the counter and frames 4 to 13 passed while parked, so frames 14 and 15 use
  // up the rest.
  EXPECT_EQ(a->fired[0], 15u);
  a->setCountdown(1, 2);
  a->setCountdown(1, 0);
  // A slot that is switched off reads as -1, not 0.
  EXPECT_EQ(a->countdown(1), -1);
}

}  // namespace
}  // namespace kes::test
