// The tap test: the rule that turns taps into an offset, and the test played headless by a
// scripted player who hears the clicks late.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "game/host.hpp"
#include "game/tap_click.hpp"
#include "game/tap_test.hpp"
#include "platform/ini.hpp"
#include "state/settings.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

constexpr double kBeat = kTapBeatSeconds;

// Taps on beats 3, 4, 5 ... each `ms` after its beat.
std::vector<double> tapsAt(const std::vector<double>& ms) {
  std::vector<double> t;
  for (std::size_t i = 0; i < ms.size(); ++i) t.push_back((3 + i) * kBeat + ms[i] / 1000);
  return t;
}

TEST(TapOffset, MedianOfTheTapsThatAgree) {
  struct Case {
    const char* name;
    std::vector<double> ms;
    bool ok;
    double offset;
  };
  const std::vector<double> steady(16, 40);
  const Case cases[] = {
      {"steady", steady, true, 40},
      {"jitter", {30, 50, 38, 42, 35, 45, 40, 41, 39, 44, 36, 40, 43, 37, 40, 40}, true, 40},
      // Three strays beyond 120 ms of the median are left out; with them the median would move.
      {"strays", {30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 200, 210, -150}, true, 42},
      // A lag near half a beat: taps either side of 300 ms count against the same beat.
      {"half a beat",
       {285, 290, 295, 300, 305, 310, 315, 290, 300, 310, 295, 305, 300, 290, 310, 300},
       true,
       300},
      {"early", std::vector<double>(16, -60), true, -60},
      // 150 ms early cannot be told from 450 ms late: read as late, wireless latencies are.
      {"ambiguous", std::vector<double>(16, -150), true, 450},
      // Taps all over the beat agree on nothing.
      {"random",
       {0, 37, 75, 112, 150, 187, 225, 262, 300, 337, 375, 412, 450, 487, 525, 562},
       false,
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TapResult r = tapOffset(tapsAt(c.ms), kBeat);
    EXPECT_EQ(r.ok, c.ok);
    if (c.ok) {
      EXPECT_NEAR(r.offsetMs, c.offset, 1e-6);
    }
  }
  EXPECT_NEAR(tapOffset(tapsAt(steady), kBeat).spreadMs, 0, 1e-6);
  EXPECT_EQ(
      tapOffset(tapsAt({30, 32, 34, 36, 38, 40, 42, 44, 46, 48, 50, 52, 54, 200, 210, -150}), kBeat)
          .kept,
      13);
  // The spread is the kept taps' standard deviation: two halves 10 ms either side.
  std::vector<double> two(16, 30);
  std::fill(two.begin() + 8, two.end(), 50);
  EXPECT_NEAR(tapOffset(tapsAt(two), kBeat).spreadMs, 10, 1e-6);
  EXPECT_FALSE(tapOffset({}, kBeat).ok);
}

// A player who hears every click `lateMs` after the device says, and taps `jitterMs[k]` after
// hearing beat k.
struct TapGame : ::testing::Test {
  std::filesystem::path dir = test::freshDataDir();
  HeadlessHost host{dir, 3};
  void TearDown() override { std::filesystem::remove_all(dir); }

  bool shows(const std::string& text) {
    const std::vector<std::string> t = host.game().draw().screenTexts();
    return std::find(t.begin(), t.end(), text) != t.end();
  }
  void press(int code) {
    host.frame({keyDown(code)});
    host.frame({keyUp(code)});
  }
  // One tap per beat from beat 2 on, each when the ear has heard its beat and its jitter; each
  // tap's event reaches the game arrivesMs after the finger, stamped with its age.
  void tapAlong(double lateMs, const std::vector<double>& jitterMs, double arrivesMs = 0) {
    std::size_t k = 0;
    for (int f = 0; f < 30000 && k < jitterMs.size(); ++f) {
      const double ear = host.audio.heardPosition(kTapClickSound) - lateMs / 1000;
      // Beats 2, 3, ... (the first click is beat 1).
      if (ear >= (2 + k) * kBeat + (jitterMs[k] + arrivesMs) / 1000) {
        InputEvent down = keyDown(key::Space);
        down.ageMicros = static_cast<std::int64_t>(arrivesMs * 1000);
        host.frame({down});
        host.frame({keyUp(key::Space)});
        ++k;
      } else {
        host.frame();
      }
    }
  }
};

TEST_F(TapGame, SixteenTapsSaveTheirMedianAndTheSceneGoesOnUntouched) {
  host.start();
  host.frames(30);
  ASSERT_EQ(host.scene().name(), "rm_valores");
  const std::string dataBefore = [&] {
    std::ifstream in(dir / kSettingsFile);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  const auto frameBefore = host.game().frameNumber();

  host.frame({keyDown(key::O)});
  EXPECT_TRUE(host.tapTest.isOpen());
  EXPECT_TRUE(shows("TAP TEST"));
  EXPECT_EQ(host.game().targetFps(), TapTest::kFps);
  EXPECT_TRUE(host.audio.isPlaying(kTapClickSound));
  const double menuAt = host.audio.position(host.g().menu_song);
  host.frame({keyUp(key::O)});

  // Late by 150 ms, taps a little uneven, two strays.
  std::vector<double> jitter{4, -3, 2, 0, -5, 6, 1, -2, 3, 0, -1, 2, 250, -1, 1, -200};
  tapAlong(150, jitter);
  ASSERT_TRUE(host.tapTest.result());
  EXPECT_TRUE(host.tapTest.result()->ok);
  EXPECT_EQ(host.tapTest.result()->kept, 14);
  EXPECT_NEAR(host.tapTest.result()->offsetMs, 151, 1.5);  // median of the kept, a frame late
  const double saved = readOptions(dir / kOptionsFile).audioOffsetMs;
  EXPECT_NEAR(saved, 151, 1.5);
  EXPECT_EQ(host.sync.offsetSeconds(), saved / 1000);  // the play clock uses it at once
  EXPECT_TRUE(shows("AUDIO OFFSET +" + std::to_string(static_cast<int>(saved)) + " MS"));
  EXPECT_TRUE(shows("SAVED"));
  EXPECT_FALSE(host.audio.isPlaying(kTapClickSound));  // the clicks stop with the last tap
  // The menu music stood still through the test.
  EXPECT_EQ(host.audio.position(host.g().menu_song), menuAt);

  // A click closes it; its release never reaches the splash, which moves on a release.
  host.frame({pointerDown(360, 800)});
  EXPECT_FALSE(host.tapTest.isOpen());
  EXPECT_EQ(host.game().frameNumber(), frameBefore);  // the scene stood still throughout
  host.frame({pointerUp(360, 800)});
  host.frames(60);
  EXPECT_EQ(host.scene().name(), "rm_valores");
  EXPECT_EQ(host.game().targetFps(), 60);
  EXPECT_GT(host.audio.position(host.g().menu_song), menuAt);  // the music plays on
  EXPECT_GT(host.game().frameNumber(), frameBefore);
  // data.ini keeps its own keys and values.
  std::ifstream in(dir / kSettingsFile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), dataBefore);
  EXPECT_EQ(IniFile(dir / kSettingsFile).keys(kSettingsSection).size(), 36u);
}

// A phone hands the game each touch a frame or more after the finger: the offset is the ear's,
// whatever the delay, or the levels (which judge a late press as of its moment) would count
// the delay twice.
TEST_F(TapGame, TapsThatArriveLateCountAsOfTheFinger) {
  host.start();
  host.frames(5);
  host.frame({keyDown(key::O)});
  host.frame({keyUp(key::O)});
  tapAlong(120, std::vector<double>(16, 0), 100);
  ASSERT_TRUE(host.tapTest.result());
  ASSERT_TRUE(host.tapTest.result()->ok);
  EXPECT_NEAR(host.tapTest.result()->offsetMs, 121, 1.5);  // not 221
}

// Whatever stands at options.ini that is not a file of ours, the offset is used for this run,
// and the player is told it was not saved and why, in one line.
TEST_F(TapGame, AnOffsetThatCannotBeSavedSaysSoAndWhy) {
  std::filesystem::create_directories(dir / kOptionsFile);
  ::testing::internal::CaptureStderr();
  host.start();
  host.frames(5);
  host.frame({keyDown(key::O)});
  host.frame({keyUp(key::O)});
  tapAlong(90, std::vector<double>(16, 0));
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(host.tapTest.result());
  ASSERT_TRUE(host.tapTest.result()->ok);
  EXPECT_NEAR(host.sync.offsetSeconds() * 1000, 91, 1.5);
  EXPECT_TRUE(shows("NOT SAVED"));
  EXPECT_FALSE(shows("SAVED"));
  EXPECT_TRUE(shows("NOT A REGULAR FILE"));
  EXPECT_NE(err.find((dir / kOptionsFile).string() + " was not saved: "), std::string::npos) << err;
  EXPECT_TRUE(std::filesystem::is_directory(dir / kOptionsFile));
}

TEST_F(TapGame, EscapeLeavesWithoutSavingAndOtherScenesIgnoreO) {
  host.start();
  host.frames(5);
  host.frame({keyDown(key::O)});
  host.frame({keyUp(key::O)});
  tapAlong(80, {0, 0, 0, 0});
  EXPECT_EQ(host.tapTest.taps().size(), 4u);
  press(key::Escape);
  EXPECT_FALSE(host.tapTest.isOpen());
  EXPECT_FALSE(host.audio.isPlaying(kTapClickSound));
  EXPECT_FALSE(std::filesystem::exists(dir / kOptionsFile));

  // Opens on the album and song screens; not in a level.
  struct Case {
    const char* scene;
    bool opens;
  };
  for (Case c : {Case{"rm_Albunes", true}, Case{"rm_menu", true}, Case{"Niveles", false}}) {
    SCOPED_TRACE(c.scene);
    host.game().gotoScene(c.scene);
    host.frames(25);
    ASSERT_EQ(host.scene().name(), c.scene);
    host.frame({keyDown(key::O)});
    EXPECT_EQ(host.tapTest.isOpen(), c.opens);
    host.frame({keyUp(key::O)});
    if (c.opens) press(key::Escape);
  }
}

}  // namespace
}  // namespace kes
