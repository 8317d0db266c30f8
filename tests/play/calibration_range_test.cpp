// No accepted calibration keeps a player in a level: at either end of the range, at 60 frames
// per second, a perfect player completes the level and a player who plays nothing fails it.
#include "assets/sounds.hpp"
#include "play/autoplay.hpp"
#include "play/grades.hpp"
#include "state/catalogue.hpp"
#include "state/settings.hpp"
#include "tests/play/play_fixture.hpp"

namespace kes::test {
namespace {

struct RangeCase {
  double calibration;
  // Level 1 has the fewest notes, level 2 the earliest first note, level 10 the densest chart.
  int nivel;
  bool plays;
};
void PrintTo(const RangeCase& c, std::ostream* os) {
  *os << "calibration " << c.calibration << ", level " << c.nivel
      << (c.plays ? ", autoplayed" : ", untouched");
}

class CalibrationRangeTest : public PlayTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P(CalibrationRangeTest, TheLevelEnds) {
  const RangeCase c = GetParam();
  play([&](Globals& g) {
    g.nivel = c.nivel;
    g.calibration = c.calibration;
  });
  host.game().draw().recording = false;
  Autoplay bot;
  // The track starts 150 ticks in and plays at its own speed; a little more for the end.
  const double seconds = 150 / c.calibration + soundDurationSeconds(g().menu_song) + 10;
  const auto limit = static_cast<long long>(seconds * 60);
  for (long long f = 0; f < limit && scene().exists<obj_prueba_lvl>() && !ctrl().completed; ++f)
    frame(c.plays ? bot.frameInput(host.game()) : std::vector<InputEvent>{});
  if (c.plays) {
    ASSERT_TRUE(scene().exists<obj_prueba_lvl>()) << "failed";
    EXPECT_TRUE(ctrl().completed);
    // At the fast end every note comes by before the track ends, each laid ahead of the line
    // however far the line runs in a frame, and each is taken at the best grade.
    if (c.calibration == kCalibrationMax) {
      EXPECT_EQ(judgementCounts(scene()),
                (GradeCounts{levelRow(c.nivel)->entries - 1, 0, 0, 0, 0}));
    }
  } else {
    EXPECT_FALSE(scene().exists<obj_prueba_lvl>()) << "the notes that went by failed it";
  }
}

INSTANTIATE_TEST_SUITE_P(Bounds, CalibrationRangeTest, ::testing::ValuesIn([] {
                           std::vector<RangeCase> cases;
                           for (double c : {kCalibrationMin, kCalibrationMax})
                             for (int nivel : {1, 2, 10})
                               for (bool plays : {true, false}) cases.push_back({c, nivel, plays});
                           return cases;
                         }()),
                         [](const auto& info) {
                           const RangeCase& c = info.param;
                           return "Calibration" + std::to_string(static_cast<int>(c.calibration)) +
                                  "_level" + std::to_string(c.nivel) +
                                  (c.plays ? "_autoplayed" : "_untouched");
                         });

}  // namespace
}  // namespace kes::test
