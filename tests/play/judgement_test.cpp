// Judgement by the gap to the hit line at the moment a note is destroyed, and the life rules:
// gains and losses per difficulty, failure tested before the change, the meter's cap.
#include <cmath>
#include <set>

#include "play/grades.hpp"
#include "play/obj_bala.hpp"
#include "play/obj_sms.hpp"
#include "play/obj_sms_2.hpp"
#include "tests/play/play_fixture.hpp"

namespace kes::test {
namespace {

// Half the note's height plus half the line's: a note this far ahead just touches the line.
constexpr double kTouch = 45;

class JudgementTest : public PlayTest {
 protected:
  void SetUp() override {
    playEmpty();
    clearFader();
    holdLine();
  }
  // A shot that meets the note in the coming frame's collisions.
  void shootAt(const obj_nota& n) { scene().create<obj_bala>(n.x, n.y - 60); }
};

struct GapCase {
  const char* name;
  double ahead;  // note centre ahead of the line's centre
  int frame;
  double points;
};
void PrintTo(const GapCase& c, std::ostream* os) { *os << c.name; }

class GapTest : public JudgementTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(GapTest, SignAndPointsByGap) {
  const GapCase c = GetParam();
  g().vida = 50;
  shootAt(noteAt(360, c.ahead));
  frame();
  ASSERT_EQ(count(obj_sms::kKind), 1);
  EXPECT_EQ(scene().first(obj_sms::kKind)->frame, c.frame);
  EXPECT_DOUBLE_EQ(g().puntaje, c.points);
  EXPECT_EQ(count(obj_sms_2::kKind), 1) << "a ghost where the note stood";
  EXPECT_EQ(count(obj_bala::kKind), 0) << "the shot went with the note";
  EXPECT_DOUBLE_EQ(g().vida, 51) << "a hit on INSANE gives 1, whatever the grade";
  GradeCounts want{};
  want[static_cast<std::size_t>(c.frame)] = 1;
  EXPECT_EQ(judgementCounts(scene()), want);
}

INSTANTIATE_TEST_SUITE_P(Gaps, GapTest,
                         ::testing::Values(GapCase{"Overlapping", 30, 0, 1500},
                                           GapCase{"Gap249", kTouch + 249, 0, 1500},
                                           GapCase{"Gap250", kTouch + 250, 1, 1200},
                                           GapCase{"Gap500", kTouch + 500, 2, 800},
                                           GapCase{"Gap749_5", kTouch + 749.5, 2, 800},
                                           GapCase{"Gap750", kTouch + 750, 3, 500},
                                           GapCase{"PassedByTheLine", -10, 4, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JudgementTest, SignAndGhostFadeOverTwentyTicksThenGo) {
  // Frames of two ticks: the fades and the ghost's animation go by ticks, not by frames.
  constexpr std::int64_t kTwoTicks = 2 * k60fps;
  obj_nota& n = noteAt(360, 30);
  const double at = n.y;
  scene().create<obj_bala>(n.x, n.y - 120);  // 150 px in this frame: onto the note
  frame({}, kTwoTicks);
  const double ticks = g().delta_factor;
  ASSERT_NEAR(ticks, 2, 1e-3);
  Entity* sign = scene().first(obj_sms::kKind);
  Entity* ghost = scene().first(obj_sms_2::kKind);
  ASSERT_TRUE(sign && ghost);
  EXPECT_EQ(sign->frameSpeed, 0) << "the sign stands on its frame";
  EXPECT_NEAR(ghost->frameSpeed, -0.5 * ticks, 1e-12) << "the ghost runs backward";
  EXPECT_EQ(ghost->y, at);
  EXPECT_DOUBLE_EQ(ghost->xscale, 0.8);
  for (int f = 1; f <= 10; ++f) {
    EXPECT_NEAR(sign->alpha, 1 - 0.05 * ticks * (f - 1), 1e-9) << "frame " << f;
    EXPECT_DOUBLE_EQ(ghost->alpha, sign->alpha);
    frame({}, kTwoTicks);
  }
  EXPECT_EQ(count(obj_sms::kKind), 1) << "20 ticks take it to 0; it goes in the frame after";
  frame({}, kTwoTicks);
  EXPECT_EQ(count(obj_sms::kKind), 0);
  EXPECT_EQ(count(obj_sms_2::kKind), 0);
}

TEST_F(PlayTest, UnplayedNotesAreMissedInEveryLane) {
  // One note in each INSANE lane, from the screen's left edge to its right.
  playChart({{"1.000000", "1.000000"},
             {"2.000000", "2.000000"},
             {"3.000000", "3.000000"},
             {"4.000000", "4.000000"},
             {"5.000000", "5.000000"},
             {"90.000000", "6.000000"}});
  // A note is missed where it stood: note by note, the lane of each one that goes.
  std::set<double> missedAt;
  for (int f = 0; f < 400 && (f < 10 || notesLaid() > 0); ++f) {
    std::set<std::pair<double, double>> before, after;
    // Near the line, where a note that goes has been destroyed, not parked.
    for (Entity* e : scene().all(obj_nota::kKind))
      if (std::abs(e->y - line().y) < 1000) before.emplace(e->x, e->y);
    frame();
    for (Entity* e : scene().all(obj_nota::kKind)) after.emplace(e->x, e->y);
    for (const auto& [x, y] : before)
      if (!after.count({x, y})) missedAt.insert(x);
  }
  EXPECT_EQ(missedAt, (std::set<double>{74, 218, 360, 504, 648}));
  EXPECT_DOUBLE_EQ(g().vida, 100 - 5 * 6);
  EXPECT_DOUBLE_EQ(g().puntaje, 0);
  EXPECT_EQ(judgementCounts(scene()), (GradeCounts{0, 0, 0, 0, 5}));
}

TEST_F(JudgementTest, ShotsPassThroughNotesWhileTheFaderIsNotClear) {
  g().negrito = 0.5;
  frame();  // the fader starts to darken
  obj_nota& n = noteAt(360, 30);
  shootAt(n);
  frame();
  EXPECT_TRUE(n.alive());
  EXPECT_EQ(count(obj_bala::kKind), 1);
  EXPECT_DOUBLE_EQ(g().puntaje, 0);
}

TEST_F(JudgementTest, HackTakesNotesAtTheLineWithNoChangeToLife) {
  g().hack = 1;
  g().vida = 50;
  noteAt(360, 30);
  frame();
  EXPECT_EQ(count(obj_nota::kKind), 0);
  EXPECT_DOUBLE_EQ(g().puntaje, 1500);
  EXPECT_DOUBLE_EQ(g().vida, 50);
}

struct LifeCase {
  const char* name;
  const char* difficulty;
  double vida;
  bool hit;  // a hit, or else a miss
  bool fails;
  double vidaAfter;      // right after the frame of the hit or miss
  double vidaNextFrame;  // after one frame more (the meter's cap)
};
void PrintTo(const LifeCase& c, std::ostream* os) { *os << c.name; }

class LifeTest : public PlayTest, public ::testing::WithParamInterface<LifeCase> {};

TEST_P(LifeTest, LifeChangesAfterTheFailureTest) {
  const LifeCase c = GetParam();
  playEmpty([&](Globals& g) { g.dificultad = c.difficulty; });
  clearFader();
  holdLine();
  g().vida = c.vida;
  obj_nota& n = noteAt(360, c.hit ? 30 : -300);
  if (c.hit) scene().create<obj_bala>(n.x, n.y - 60);
  frame();
  EXPECT_EQ(count(obj_nota::kKind), 0);
  EXPECT_DOUBLE_EQ(g().vida, c.vidaAfter);
  EXPECT_EQ(!scene().exists<obj_prueba_lvl>(), c.fails);
  EXPECT_EQ(!scene().exists<obj_linea>(), c.fails);
  // The note that fails the level leaves no sign, no ghost and no points.
  EXPECT_EQ(count(obj_sms::kKind), c.fails ? 0 : 1);
  EXPECT_EQ(count(obj_sms_2::kKind), c.fails ? 0 : 1);
  EXPECT_DOUBLE_EQ(g().puntaje, c.fails || !c.hit ? 0 : 1500);
  frame();
  EXPECT_DOUBLE_EQ(g().vida, c.vidaNextFrame);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LifeTest,
    ::testing::Values(LifeCase{"HardMissAtTwoGoesOn", "HARD", 2, false, false, -1, -1},
                      LifeCase{"HardHitBelowOneFailsThenGains", "HARD", -1, true, true, 2, 2},
                      LifeCase{"HardMissBelowOneFails", "HARD", -1, false, true, -4, -4},
                      LifeCase{"InsaneHitAtOneGoesOn", "INSANE", 1, true, false, 2, 2},
                      LifeCase{"InsaneMissAtFourGoesBelowZero", "INSANE", 4, false, false, -2, -2},
                      LifeCase{"EasyHitAboveFullIsCutByTheMeter", "EASY", 98, true, false, 103,
                               100},
                      LifeCase{"EasyMissCostsOne", "EASY", 50, false, false, 49, 49}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(JudgementTest, EasyAndHardNotesChooseTheirOwnLanesAndSizes) {
  struct Case {
    const char* difficulty;
    std::vector<double> lanes;
    double scale;
  };
  for (const Case& c : {Case{"EASY", {120, 360, 600}, 1.33}, Case{"HARD", {90, 270, 450, 630}, 1},
                        Case{"INSANE", {648}, 0.8}}) {
    g().dificultad = c.difficulty;
    std::set<double> seen;
    for (int i = 0; i < 200; ++i) {
      obj_nota& n = scene().create<obj_nota>(648, 0);
      seen.insert(n.x);
      EXPECT_DOUBLE_EQ(n.xscale, c.scale);
      EXPECT_DOUBLE_EQ(n.y, 3300);
      n.destroy();
    }
    EXPECT_EQ(seen, std::set<double>(c.lanes.begin(), c.lanes.end())) << c.difficulty;
  }
}

}  // namespace
}  // namespace kes::test
