// The menu music: where each screen starts the track, and the gain ramps of the arrows.
#include <cmath>
#include <set>

#include "assets/sounds.hpp"
#include "screen_fixture.hpp"
#include "screens/obj_button.hpp"
#include "screens/obj_flecha.hpp"
#include "screens/obj_portadas.hpp"

namespace kes::test {
namespace {

using MusicTest = ScreenTest;

TEST(MenuMusic, TheSongScreenStartsTheTrackAtARandomTenSecondMarkWithinIt) {
  const std::set<double> marks{20, 30, 40, 50, 60, 70};
  std::set<double> seen;
  for (std::uint64_t seed = 1; seed <= 24; ++seed) {
    TempDataDir data;
    HeadlessHost host(data.path, seed);
    host.start();
    host.game().gotoScene("rm_menu");
    host.frame();
    host.frame();
    const int track = host.g().menu_song;
    ASSERT_TRUE(host.audio.isPlaying(track));
    // One frame of play has passed since the seek.
    const double at = host.audio.position(track) - 1.0 / 60;
    ASSERT_EQ(marks.count(std::round(at)), 1u) << at;
    seen.insert(std::round(at));
  }
  EXPECT_GE(seen.size(), 3u);
}

TEST_F(MusicTest, AMarkPastTheEndOfAShortTrackStartsItFromTheBeginning) {
  // No level stands selected, so the arrows leave the menu track alone: a four-second sound.
  open("rm_valores", [this] {
    g().nivel = 0;
    g().menu_song = 4;
  });
  ASSERT_LT(soundDurationSeconds(4), 20);
  enter("rm_menu");
  host.frame();
  EXPECT_TRUE(host.audio.isPlaying(4));
  EXPECT_EQ(host.audio.position(4), 0);
  EXPECT_TRUE(logged("sound-seek 4 0"));
}

TEST_F(MusicTest, TheAlbumScreenPlaysTheLastShownLevelsTrackFromItsBeginning) {
  open("rm_menu");
  clearFader();
  click(find<obj_flecha>("frame", 1));  // next level: 2, whose track is 8
  host.frames(60);
  ASSERT_EQ(g().nivel, 2);
  click(find<obj_button>("buton", 5));
  host.frame();
  ASSERT_EQ(host.scene().name(), "rm_Albunes");
  host.log.clear();
  host.frame();
  EXPECT_TRUE(logged("sound-start 8 loop"));
  EXPECT_NEAR(host.audio.position(8), 0, 1e-9);
  for (const auto& e : host.log.events()) EXPECT_EQ(e.rfind("sound-seek", 0), std::string::npos);
}

TEST_F(MusicTest, TwoIdleArrowsBringTheGainUpInAHundredFrames) {
  open("rm_menu");
  host.frame();  // the fader restarts the track: the gain starts again from 0
  EXPECT_EQ(g().volumen, 0);
  host.frames(50);
  EXPECT_NEAR(g().volumen, 0.5, 1e-9);
  EXPECT_NEAR(host.audio.masterGain(), 0.5, 1e-9);
  host.frames(50);
  EXPECT_NEAR(g().volumen, 1, 1e-9);
  host.frames(10);
  EXPECT_NEAR(host.audio.masterGain(), 1, 1e-9);
}

TEST_F(MusicTest, ALevelStartedAsSoonAsTheScreenClearsKeepsTheGainReachedByThen) {
  open("rm_menu");
  clearFader();
  click(find<obj_portadas>());
  ASSERT_EQ(framesUntilScene("Niveles", 25), 20);
  EXPECT_NEAR(host.audio.masterGain(), 0.4, 1e-9);
  host.frames(900);
  EXPECT_NEAR(host.audio.masterGain(), 0.4, 1e-9);
}

TEST_F(MusicTest, AnArrowInItsTransitionPullsTheGainDownThenItHoversNearZero) {
  open("rm_Albunes");  // the album screen keeps its music through the transition
  host.frames(31);
  ASSERT_NEAR(g().volumen, 0.3, 1e-9);
  click(find<obj_flecha>("frame", 1));  // one arrow falls by 0.02, the other rises by 0.005
  for (int k = 1; k < 20; ++k) {
    EXPECT_NEAR(g().volumen, 0.3 - 0.015 * k, 1e-9) << k;
    host.frame();
  }
  for (int k = 20; k < 40; ++k) {
    EXPECT_GE(g().volumen, -0.015 - 1e-9) << k;
    EXPECT_LE(g().volumen, 0.005 + 1e-9) << k;
    EXPECT_NEAR(host.audio.masterGain(), g().volumen, 1e-12);
    host.frame();
  }
  // The transition is over: both arrows are idle again.
  const double v = g().volumen;
  host.frame();
  EXPECT_NEAR(g().volumen, v + 0.01, 1e-9);
}

}  // namespace
}  // namespace kes::test
