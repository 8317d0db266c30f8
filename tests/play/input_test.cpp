// Lane keys and touch zones: which key fires where on each difficulty, and the zones' touch
// rectangles.
#include <map>

#include "play/obj_bala.hpp"
#include "tests/play/play_fixture.hpp"

namespace kes::test {
namespace {

constexpr double kNone = -1;

class InputTest : public PlayTest {
 protected:
  void open(const char* difficulty) {
    playEmpty([&](Globals& g) { g.dificultad = difficulty; });
    clearFader();
  }
  std::vector<double> shotXs() {
    std::vector<double> xs;
    for (Entity* e : scene().all(obj_bala::kKind)) xs.push_back(e->x);
    return xs;
  }
  void clearShots() {
    for (Entity* e : scene().all(obj_bala::kKind)) e->destroy();
  }
};

struct KeyCase {
  const char* difficulty;
  std::map<int, double> shotX;  // key -> room x of its shot, kNone for no shot
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.difficulty; }

class KeyTableTest : public InputTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyTableTest, EachKeyFiresIntoItsLaneOrNothing) {
  open(GetParam().difficulty);
  for (const auto& [k, x] : GetParam().shotX) {
    SCOPED_TRACE("key " + std::to_string(k));
    clearShots();
    frame({keyDown(k)});
    EXPECT_EQ(shotXs(), x == kNone ? std::vector<double>{} : std::vector<double>{x});
    frame({keyUp(k)});
  }
}

INSTANTIATE_TEST_SUITE_P(
    Difficulties, KeyTableTest,
    ::testing::Values(
        KeyCase{"EASY",
                {{key::A, 600}, {key::S, 360}, {key::J, 120}, {key::K, kNone}, {key::L, kNone}}},
        KeyCase{"HARD",
                {{key::A, 630}, {key::S, 450}, {key::J, 270}, {key::K, 90}, {key::L, kNone}}},
        KeyCase{"INSANE",
                {{key::A, 648}, {key::S, 504}, {key::J, 360}, {key::K, 218}, {key::L, 74}}}),
    [](const auto& info) { return std::string(info.param.difficulty); });

// A game controller: the shoulders and face buttons are the lane keys, left to right.
TEST_F(InputTest, AControllersButtonsFireTheLanesOfTheirKeys) {
  open("INSANE");
  const std::map<int, double> shotX{{key::PadLeftShoulder, 648},
                                    {key::PadX, 504},
                                    {key::PadA, 360},
                                    {key::PadY, 360},
                                    {key::PadB, 218},
                                    {key::PadRightShoulder, 74}};
  for (const auto& [k, x] : shotX) {
    SCOPED_TRACE("button " + std::to_string(k));
    clearShots();
    frame({keyDown(k)});
    EXPECT_EQ(shotXs(), std::vector<double>{x});
    frame();
    EXPECT_EQ(shotXs().size(), 1u) << "held, it fires once";
    frame({keyUp(k)});
  }
}

TEST_F(InputTest, KeysOfOneFrameFireInTableOrderAtTheLinesPlace) {
  open("EASY");
  const double y0 = line().y;
  frame({keyDown(key::A), keyDown(key::S), keyDown(key::J)});
  EXPECT_EQ(shotXs(), (std::vector<double>{120, 360, 600}));
  for (Entity* e : scene().all(obj_bala::kKind))
    EXPECT_NEAR(e->y, y0 + 75 * g().delta_factor, 1e-6) << "created before the line moved";
}

TEST_F(InputTest, AShotThatMeetsNothingGoesOnceTwoThousandPixelsAheadOfTheLine) {
  open("INSANE");
  frame({keyDown(key::J)});
  ASSERT_EQ(count(obj_bala::kKind), 1);
  // It gains 55 px per tick; its box parts from the line's by 2000 px about 37 ticks in.
  int frames = 1;
  while (count(obj_bala::kKind) == 1 && frames < 100) {
    frame();
    ++frames;
  }
  EXPECT_GE(frames, 36);
  EXPECT_LE(frames, 39);
  EXPECT_EQ(ctrl().field("shots"), 1) << "the level still counts the shot that is gone";
}

TEST_F(InputTest, AHeldKeyFiresOnceAndAgainAfterARelease) {
  open("INSANE");
  frame({keyDown(key::J)});
  frames(5);
  EXPECT_EQ(count(obj_bala::kKind), 1);
  frame({keyUp(key::J)});
  frame({keyDown(key::J)});
  EXPECT_EQ(count(obj_bala::kKind), 2);
}

TEST_F(InputTest, NothingFiresWhileTheFaderIsNotClear) {
  playEmpty();
  frames(19);  // one frame short of clear
  frame({keyDown(key::J)});
  EXPECT_EQ(count(obj_bala::kKind), 0);
  frames(3);
  EXPECT_EQ(count(obj_bala::kKind), 0) << "a press is not kept for later";
  EXPECT_EQ(ctrl().field("shots"), 0);
}

// A press that arrives late counts by the gate of its own moment: one made while the fader
// was not clear fires nothing even when it reaches the game after the fader cleared.
TEST_F(InputTest, ALatePressFiresByTheGateOfItsMoment) {
  playEmpty();
  int n = 0;
  while (!gateOpen(scene()) && n < 40) {
    frame();
    ++n;
  }
  ASSERT_TRUE(gateOpen(scene()));
  // The frame that cleared the fader began a frame ago: before it, the gate was closed.
  InputEvent before = keyDown(key::J), after = keyDown(key::S);
  before.ageMicros = k60fps + 1;
  after.ageMicros = k60fps - 1;
  frame({before, after});
  ASSERT_EQ(count(obj_bala::kKind), 1);
  EXPECT_EQ(ctrl().field("shots"), 1) << "the press kept out is not counted";
  EXPECT_EQ(scene().first(obj_bala::kKind)->x, 504) << "S, pressed as the fader cleared";
}

struct ZoneCase {
  const char* difficulty;
  double width;
  std::map<int, double> zoneX;  // key -> screen x of its rectangle
  std::map<int, double> shotX;  // key -> room x of the shot a tap in its zone fires
};
void PrintTo(const ZoneCase& c, std::ostream* os) { *os << c.difficulty; }

class ZoneTest : public InputTest, public ::testing::WithParamInterface<ZoneCase> {};

TEST_P(ZoneTest, ZonesAreLaneWideColumnsThatFireIntoTheLaneUnderThem) {
  const ZoneCase c = GetParam();
  open(c.difficulty);
  const auto& rects = host.game().input().touchRects();
  ASSERT_EQ(rects.size(), 5u) << "one rectangle per zone, once";
  std::map<int, double> xs;
  for (const TouchRect& r : rects) {
    xs[r.key] = r.x;
    EXPECT_NEAR(r.w, c.width, 1e-9);
    EXPECT_EQ(r.y, 200);
    EXPECT_EQ(r.y + r.h, 1600) << "down to the bottom edge";
  }
  EXPECT_EQ(xs, c.zoneX);
  for (const auto& [k, shot] : c.shotX) {
    SCOPED_TRACE("zone of key " + std::to_string(k));
    clearShots();
    const double sx = c.zoneX.at(k) + c.width / 2;
    frame({pointerDown(sx, 900)});
    frame({pointerUp(sx, 900)});
    EXPECT_EQ(shotXs(), std::vector<double>{shot});
    EXPECT_NEAR(720 - shot, sx, c.width / 2) << "the shot shows inside the zone";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Difficulties, ZoneTest,
    ::testing::Values(
        ZoneCase{"EASY",
                 239.4,
                 {{key::A, 0}, {key::S, 240}, {key::J, 480}, {key::K, 720}, {key::L, 960}},
                 {{key::A, 600}, {key::S, 360}, {key::J, 120}}},
        ZoneCase{"HARD",
                 180,
                 {{key::A, 0}, {key::S, 180}, {key::J, 360}, {key::K, 540}, {key::L, 720}},
                 {{key::A, 630}, {key::S, 450}, {key::J, 270}, {key::K, 90}}},
        ZoneCase{"INSANE",
                 144,
                 {{key::A, 0}, {key::S, 144}, {key::J, 288}, {key::K, 432}, {key::L, 576}},
                 {{key::A, 648}, {key::S, 504}, {key::J, 360}, {key::K, 218}, {key::L, 74}}}),
    [](const auto& info) { return std::string(info.param.difficulty); });

TEST_F(InputTest, ARestartRegistersAFreshSetOfZones) {
  open("HARD");
  host.game().restartScene();
  frame();
  frame();
  EXPECT_EQ(host.game().input().touchRects().size(), 5u);
}

}  // namespace
}  // namespace kes::test
