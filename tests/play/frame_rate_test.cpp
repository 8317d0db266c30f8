// The frame rate changes only the smoothness: a tap at a moment of the music scores the same and
// leaves the same life at any rate, and nothing that moves far in one frame passes a note by.
#include "play/grades.hpp"
#include "play/obj_bala.hpp"
#include "play/rules.hpp"
#include "tests/play/play_fixture.hpp"

namespace kes::test {
namespace {

// Frame n of a steady rate ends at n * 1e6 / fps us, rounded to the nearest whole microsecond as
// the browser's clock does: the rates tested share their moments (every 30th of a second), and a
// moment between two microseconds falls a little after its frame's end as often as before.
std::int64_t frameEnd(int fps, std::int64_t n) { return (2 * n * 1'000'000 + fps) / (2 * fps); }
std::int64_t frameMicros(int fps, std::int64_t n) {
  return frameEnd(fps, n) - frameEnd(fps, n - 1);
}

struct TapCase {
  const char* name;
  int early;  // 30ths of a second before the note reaches the line (negative: after)
  int frame;  // the sign the note leaves
  double points;
  double vida;  // from 50, on INSANE
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class TapAtAnyRate : public PlayTest,
                     public ::testing::WithParamInterface<std::tuple<TapCase, int, int>> {};

// One note of chart time 58 in the middle lane, tapped once at the same moment of the music at
// each rate. It reaches the line 208 ticks (3.4667 s) into the scene (the track starts at 2.5 s),
// between two microseconds. The press reaches the game `arrival` ms after it happened, in the
// first frame that begins after that, with its age. Every rate and arrival expects the same
// outcome.
TEST_P(TapAtAnyRate, ScoresAndLeavesTheSameLife) {
  const auto [c, fps, arrivalMs] = GetParam();
  playChart({{"58.000000", "3.000000"}, {"900.000000", "6.000000"}});
  g().vida = 50;
  // Pressed as frame tapFrame begins; delivered to frame `delivered`.
  const std::int64_t tapFrame = 208LL * fps / 60 - std::int64_t{c.early} * fps / 30 + 1;
  const std::int64_t pressedAt = frameEnd(fps, tapFrame - 1);
  std::int64_t delivered = tapFrame;
  while (frameEnd(fps, delivered - 1) < pressedAt + arrivalMs * 1000) ++delivered;
  const std::int64_t lastFrame = 5LL * fps;  // 1.5 s after the note: met or missed by then
  for (std::int64_t n = 1; n <= lastFrame; ++n) {
    std::vector<InputEvent> ev;
    if (n == delivered) {
      ev.push_back(keyDown(key::J));
      ev.back().ageMicros = frameEnd(fps, n - 1) - pressedAt;
    }
    if (n == delivered + 1) ev.push_back(keyUp(key::J));
    host.frame(ev, frameMicros(fps, n));
  }
  GradeCounts want{};
  want[static_cast<std::size_t>(c.frame)] = 1;
  EXPECT_EQ(judgementCounts(scene()), want);
  EXPECT_DOUBLE_EQ(g().puntaje, c.points);
  EXPECT_DOUBLE_EQ(g().vida, c.vida);
}

// The shot starts at the line and gains 55 px per tick on it; it meets the note when its box
// first touches the note's, and the note is judged by its gap to the line at that moment.
INSTANTIATE_TEST_SUITE_P(
    Offsets, TapAtAnyRate,
    ::testing::Combine(::testing::Values(TapCase{"OneSecondEarly", 30, 3, 500, 51},
                                         TapCase{"TwoThirdsEarly", 20, 2, 800, 51},
                                         TapCase{"FourTenthsEarly", 12, 1, 1200, 51},
                                         // Met mid-frame: where the frame leaves the line, the
                                         // gap would be under 250 at 30 frames per second.
                                         TapCase{"OneThirdEarly", 10, 1, 1200, 51},
                                         TapCase{"OneFifthEarly", 6, 0, 1500, 51},
                                         TapCase{"OneThirtiethEarly", 1, 0, 1500, 51},
                                         // Pressed as the frame that brings the line to the
                                         // note ends.
                                         TapCase{"OnTheBeat", 0, 0, 1500, 51},
                                         TapCase{"OneThirtiethLateStillMeetsIt", -1, 4, 0, 51},
                                         TapCase{"OneTenthLateIsAMiss", -3, 4, 0, 44}),
                       ::testing::Values(30, 60, 120, 900), ::testing::Values(0, 16, 40, 100)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             std::to_string(std::get<1>(info.param)) + "fps_arriving" +
             std::to_string(std::get<2>(info.param)) + "msLate";
    });

class LongFrameTest : public PlayTest {
 protected:
  void SetUp() override {
    playEmpty();
    clearFader();
  }
  static std::int64_t ticks(int n) { return n * k60fps; }
};

TEST_F(LongFrameTest, AShotThatCrossesTwoNotesInOneFrameMeetsTheNearer) {
  holdLine();
  // Laid far first: the scene keeps notes in the order they were made.
  const double farY = noteAt(360, 200).y;
  noteAt(360, 70);
  scene().create<obj_bala>(360, line().y);
  frame({}, ticks(2));  // 150 px: over the near note, onto the far one
  ASSERT_EQ(count(obj_nota::kKind), 1);
  EXPECT_EQ(scene().first(obj_nota::kKind)->y, farY) << "the far note stays";
  EXPECT_EQ(count(obj_bala::kKind), 0);
  EXPECT_DOUBLE_EQ(g().puntaje, 1500) << "the near note, 25 px from the line";
}

TEST_F(LongFrameTest, TheMissLineMissesANoteItJumps) {
  // The miss line follows 300 px behind the line, a frame late; after a frame of 10 ticks it
  // jumps 200 px in the next, over the note.
  noteAt(360, -200);
  frame({}, ticks(10));
  ASSERT_EQ(count(obj_nota::kKind), 1) << "the miss line moves in the frame after the line";
  const double vida = g().vida;
  frame({}, ticks(10));
  EXPECT_EQ(count(obj_nota::kKind), 0);
  EXPECT_DOUBLE_EQ(g().vida, vida - rulesFor("INSANE").lifePerMiss);
}

TEST_F(LongFrameTest, TheHitLineWithTheSwitchTakesANoteItJumpsAtTheMomentItTouches) {
  g().hack = 1;
  noteAt(360, 100);
  frame({}, ticks(10));  // the line moves 200 px: from before the note to beyond it
  EXPECT_EQ(count(obj_nota::kKind), 0);
  EXPECT_DOUBLE_EQ(g().puntaje, 1500) << "judged ahead of the line, where they first touched";
}

}  // namespace
}  // namespace kes::test
