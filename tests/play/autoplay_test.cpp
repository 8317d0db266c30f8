// The autoplay bot plays every level through at the best grade on every difficulty.
#include "play/autoplay.hpp"

#include "platform/ini.hpp"
#include "play/grades.hpp"
#include "state/catalogue.hpp"
#include "state/settings.hpp"
#include "tests/play/play_fixture.hpp"

namespace kes::test {
namespace {

// One case of the suite: allRuns lists them, the test body takes level, difficulty and frame
// length from it, and the suite's name generator builds the test name from the same fields.
struct LevelRun {
  int nivel;
  const char* difficulty;
  std::int64_t micros;  // frame duration
};
void PrintTo(const LevelRun& r, std::ostream* os) {
  *os << r.difficulty << " level " << r.nivel << ", frames of " << r.micros << " us";
}

class AutoplayTest : public PlayTest, public ::testing::WithParamInterface<LevelRun> {};

TEST_P(AutoplayTest, EveryNoteAtTheBestGradeWithFullLifeAndTheRecordRaised) {
  const LevelRun r = GetParam();
  play([&](Globals& g) {
    g.nivel = r.nivel;
    g.dificultad = r.difficulty;
  });
  host.game().draw().recording = false;
  Autoplay bot;
  // One chart entry is the end marker, which lays no note, so it is left out of the count.
  const int notes = levelRow(r.nivel)->entries - 1;
  // The track's length and a little more.
  const long long limit = 400LL * 1'000'000 / r.micros;
  // The limit keeps a level that never completes from looping forever: at 1111 us it allows 360036
  // frames, after which the assertion below fails.
  for (long long f = 0; f < limit && !ctrl().completed; ++f)
    host.frame(bot.frameInput(host.game()), r.micros);
  ASSERT_TRUE(ctrl().completed);
  const GradeCounts want{notes, 0, 0, 0, 0};
  EXPECT_EQ(judgementCounts(scene()), want);
  EXPECT_DOUBLE_EQ(g().vida, 100);
  // Each note is worth a flat 1500 at the best grade, so 200 notes would make exactly 300000.
  const double score = 1500.0 * notes;
  EXPECT_DOUBLE_EQ(g().puntaje, score);
  EXPECT_DOUBLE_EQ((*g().recordsFor(r.difficulty))[static_cast<std::size_t>(r.nivel)], score);
  const char* prefix = std::string(r.difficulty) == "EASY"   ? "global.pianorecord1["
                       : std::string(r.difficulty) == "HARD" ? "global.pianorecord2["
                                                             : "global.pianorecord3[";
  // Reads the record back from the saved file, not from memory; a missing key gives -1, which
  // can't equal the score.
  IniFile ini(dir / kSettingsFile);
  EXPECT_DOUBLE_EQ(ini.readReal(kSettingsSection, prefix + std::to_string(r.nivel) + "]", -1),
                   score);
}

std::vector<LevelRun> allRuns() {
  std::vector<LevelRun> runs;
  for (const char* d : {"INSANE", "EASY", "HARD"})
    for (int n = 1; n <= 10; ++n) runs.push_back({n, d, k60fps});
  // At the play scene's own rate a tick takes 15 frames.
  runs.push_back({1, "INSANE", 1111});
  runs.push_back({4, "HARD", 1111});
  return runs;
}

INSTANTIATE_TEST_SUITE_P(Levels, AutoplayTest, ::testing::ValuesIn(allRuns()),
                         [](const auto& info) {
                           const LevelRun& r = info.param;
                           // Names must be unique within the suite: INSANE level 1 runs at both
                           // rates, so only the suffix tells the two apart.
                           return std::string(r.difficulty) + "_level" + std::to_string(r.nivel) +
                                  (r.micros == k60fps ? "_60fps" : "_900fps");
                         });

}  // namespace
}  // namespace kes::test
