// The play clock: ticks from frame durations, the controller's timers, the chart loader, the
// track start, the completion watch, and how notes park and wake.
#include <algorithm>
#include <set>

#include "assets/sounds.hpp"
#include "tests/play/play_fixture.hpp"

namespace kes::test {
namespace {

struct Timeline {
  double calibration;
  int trackFrame;  // the frame in which the level track starts
  int watchFrame;  // the frame of the completion watch's first test
  double linePx;   // hit line travel per frame
};
void PrintTo(const Timeline& t, std::ostream* os) { *os << "calibration " << t.calibration; }

class TimelineTest : public PlayTest, public ::testing::WithParamInterface<Timeline> {};

TEST_P(TimelineTest, EntriesTrackAndWatchFallOnTheirFrames) {
  const Timeline t = GetParam();
  // Notes far along the track, so that none is missed while the frames are counted.
  std::vector<std::pair<std::string, std::string>> chart;
  for (int k = 1; k <= 250; ++k)
    chart.emplace_back(std::to_string(2000 + k) + ".000000", "3.000000");
  playChart(chart, [&](Globals& g) { g.calibration = t.calibration; });
  const double ticksPerFrame = k60fps / 1e6 * t.calibration;
  const int stopFrame = t.watchFrame - 10;  // the track "ends" before the first test
  for (int f = 1; f <= t.watchFrame + 2; ++f) {
    if (f == stopFrame) host.audio.stopAll();
    const double y0 = line().y;
    frame();
    SCOPED_TRACE("frame " + std::to_string(f));
    EXPECT_EQ(notesLaid(), f - 1) << "entry k is laid in frame k + 1";
    EXPECT_EQ(trackPlaying(), f >= t.trackFrame && f < stopFrame);
    EXPECT_EQ(ctrl().completed, f >= t.watchFrame);
    EXPECT_NEAR(line().y - y0, t.linePx, 0.01);
    EXPECT_NEAR(g().delta_factor, ticksPerFrame, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Calibrations, TimelineTest,
                         ::testing::Values(Timeline{60, 151, 201, 20}, Timeline{120, 76, 101, 40}),
                         [](const auto& info) {
                           return "Calibration" +
                                  std::to_string(static_cast<int>(info.param.calibration));
                         });

TEST_F(PlayTest, ALongFrameTakesAllItsTicksAndTheTimerFiresOnceInTheNextFrame) {
  playEmpty();
  frames(140);  // slot 0 (150 ticks) has about 10 left
  ASSERT_NEAR(ctrl().Alarm[0].ticks, 10, 0.01);
  frame({}, 500'000);  // 30 ticks at once
  EXPECT_NEAR(ctrl().Alarm[0].ticks, -20, 0.01);
  EXPECT_NEAR(line().vspeed, 600, 0.01);
  EXPECT_FALSE(trackPlaying());
  frame();
  EXPECT_TRUE(trackPlaying());
  EXPECT_EQ(ctrl().Alarm[0].ticks, obj_prueba_lvl::kInactive);
  EXPECT_FALSE(ctrl().Alarm[0].armed);
}

// A first frame of 200 ticks takes every timer far below 0, the loader's to -199: each still
// fires once, in the next frame, and the level goes on to its notes and its end.
TEST_F(PlayTest, AFrameOfTwoHundredTicksFiresTheLoaderTheTrackAndTheWatchOnceEach) {
  playChart({{"3000.000000", "3.000000"}, {"3001.000000", "4.000000"}, {"3100.000000", "6.000000"}},
            [](Globals& g) { g.calibration = 200; });
  const std::string trackStart = "sound-start " + soundName(g().menu_song) + " once";
  auto trackStarts = [&] {
    const auto& ev = host.log.events();
    return std::count(ev.begin(), ev.end(), trackStart);
  };
  frame({}, 1'000'000);  // one frame per second: 200 ticks
  EXPECT_NEAR(ctrl().Alarm[5].ticks, -199, 1e-6);
  EXPECT_EQ(ctrl().fpn, 0);
  EXPECT_FALSE(trackPlaying());
  frame();
  EXPECT_EQ(ctrl().fpn, 1) << "the loader read its first entry";
  EXPECT_EQ(trackStarts(), 1);
  EXPECT_FALSE(ctrl().completed) << "the watch found the track playing";
  for (const TickTimer& t : ctrl().Alarm) EXPECT_FALSE(t.armed);
  frames(5);
  EXPECT_EQ(ctrl().fpn, 3) << "later entries come by the frame countdown";
  EXPECT_EQ(notesLaid(), 2);
  EXPECT_EQ(trackStarts(), 1);
  host.audio.stopAll();
  frame();
  EXPECT_TRUE(ctrl().completed) << "the watch kept testing, one frame at a time";
}

// Without a given frame length the host runs the scene's own rate in whole microseconds that
// keep exact time, so at 900 frames per second the track starts on its tick: frame 2251.
TEST_F(PlayTest, AtThePlaySceneOwnRateTheTrackStartsInFrame2251) {
  playEmpty();
  ASSERT_EQ(host.game().targetFps(), 900);
  for (int f = 1; f <= 2250; ++f) host.frame();
  EXPECT_FALSE(trackPlaying());
  host.frame();
  EXPECT_TRUE(trackPlaying());
}

TEST(FrameLengths, WholeMicrosecondsThatAddUpToTheRate) {
  for (double fps : {900.0, 60.0, 30.0, 144.0, 7.5}) {
    FrameLengths lengths;
    std::int64_t total = 0;
    std::set<std::int64_t> seen;
    const auto frames = static_cast<int>(fps * 2);
    for (int n = 0; n < frames; ++n) {
      const std::int64_t us = lengths.next(fps);
      total += us;
      seen.insert(us);
    }
    EXPECT_EQ(total, 2'000'000) << fps << " frames per second for two seconds";
    EXPECT_LE(*seen.rbegin() - *seen.begin(), 1) << fps;
  }
  // A new rate counts afresh: its first second is whole again.
  FrameLengths lengths;
  for (int n = 0; n < 7; ++n) lengths.next(900);
  std::int64_t total = 0;
  for (int n = 0; n < 60; ++n) total += lengths.next(60);
  EXPECT_EQ(total, 1'000'000);
}

struct LoaderCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> chart;
  int notes;       // notes laid
  int loaderRuns;  // entries read (fpn when loading stops)
};
void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.name; }

class LoaderTest : public PlayTest, public ::testing::WithParamInterface<LoaderCase> {};

TEST_P(LoaderTest, ReadsEntriesInOrderUntilTheEndMarkerOrTheLastEntry) {
  playChart(GetParam().chart);
  frames(12);
  EXPECT_EQ(notesLaid(), GetParam().notes);
  EXPECT_EQ(ctrl().fpn, GetParam().loaderRuns);
}

INSTANTIATE_TEST_SUITE_P(
    Charts, LoaderTest,
    ::testing::Values(
        LoaderCase{"MarkerFirst", {{"5.000000", "6.000000"}, {"9.000000", "1.000000"}}, 0, 1},
        LoaderCase{"StopsAtMarker",
                   {{"5.000000", "1.000000"}, {"6.000000", "6.000000"}, {"9.000000", "2.000000"}},
                   1,
                   2},
        LoaderCase{
            "NoMarkerStopsAtLastEntry", {{"5.000000", "1.000000"}, {"6.000000", "5.000000"}}, 2, 2},
        LoaderCase{"OtherCodeFormsLayNothing",
                   {{"5.000000", "1"},
                    {"6.000000", "2.0"},
                    {"7.000000", "7.000000"},
                    {"8.000000", "3.000000"},
                    {"9.000000", "6.000000"}},
                   1,
                   5},
        // The times the chart checker refuses lay nothing; a plain fraction is a time.
        LoaderCase{"TimesThatAreNotPlainNumbersLayNothing",
                   {{"inf", "1.000000"},
                    {"nan", "2.000000"},
                    {"1e3", "3.000000"},
                    {"-inf", "4.000000"},
                    {"7.5", "5.000000"},
                    {"8.000000", "1.000000"},
                    {"9.000000", "6.000000"}},
                   2,
                   7},
        LoaderCase{"OneTickApartBothLaid",
                   {{"5.000000", "4.000000"}, {"6.000000", "4.000000"}, {"9.000000", "6.000000"}},
                   2,
                   3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayTest, NotesLieByLaneCodeAndTimeOnInsane) {
  playChart({{"1.000000", "1.000000"},
             {"2.000000", "2.000000"},
             {"3.000000", "3.000000"},
             {"4.000000", "4.000000"},
             {"5.000000", "5.000000"},
             {"6.000000", "6.000000"}});
  frames(7);
  // Woken by kind, they can be read before they park again.
  scene().wake(obj_nota::kKind);
  std::vector<std::pair<double, double>> seen;
  for (Entity* n : scene().all(obj_nota::kKind)) seen.emplace_back(n->x, n->y);
  std::vector<std::pair<double, double>> want{
      {648, 3320}, {504, 3340}, {360, 3360}, {218, 3380}, {74, 3400}};
  EXPECT_EQ(seen, want);
}

TEST_F(PlayTest, NotesParkAfterCreationAndWakeInTheLinesRegion) {
  play();  // level 1: its first note is due at tick 11, at room y 3520
  frames(2);
  ASSERT_EQ(count(obj_nota::kKind), 1);
  Entity* first = scene().first(obj_nota::kKind);
  for (int f = 3;; ++f) {
    frame();
    const double ahead = first->y - line().y;
    if (ahead < -200) break;  // the miss line takes it soon
    SCOPED_TRACE("frame " + std::to_string(f) + ", ahead " + std::to_string(ahead));
    if (ahead > 1700) {
      EXPECT_TRUE(first->parked());
    }
    if (ahead < 1600 && ahead > -250) {
      EXPECT_TRUE(first->awake());
    }
  }
  EXPECT_LE(count(obj_nota::kKind), 12) << "notes far ahead stay parked";
}

TEST_F(PlayTest, TheParkedControllerIsNeverWokenByTheRegion) {
  play();
  frames(30);
  const int fpn = ctrl().fpn;
  obj_prueba_lvl* c = scene().first<obj_prueba_lvl>();
  c->park();
  frames(300);
  EXPECT_TRUE(c->parked());
  EXPECT_EQ(c->fpn, fpn);
  EXPECT_FALSE(trackPlaying()) << "its timers stood still";
}

}  // namespace
}  // namespace kes::test
