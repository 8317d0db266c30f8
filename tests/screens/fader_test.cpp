// The fader's timings and the input gate it gives the controls.
#include "screen_fixture.hpp"
#include "screens/fader/obj_negro.hpp"
#include "screens/obj_gamemodes.hpp"

namespace kes::test {
namespace {

class FaderTest : public ScreenTest {
 protected:
  obj_negro& fader() { return find<obj_negro>(); }
};

TEST_F(FaderTest, EveryMenuScreenOpensBlackAndClearsOnItsTwentiethFrame) {
  open("rm_valores");
  for (const char* screen : {"rm_Albunes", "rm_menu", "rm_Albunes"}) {
    enter(screen);
    EXPECT_DOUBLE_EQ(fader().alpha, 1) << screen;
    host.frames(19);
    EXPECT_NEAR(fader().alpha, 0.05, 1e-9) << screen;
    EXPECT_FALSE(gateOpen(host.scene()));
    host.frame();
    EXPECT_EQ(fader().alpha, 0) << screen;
    EXPECT_TRUE(gateOpen(host.scene()));
  }
}

// Left from a level mid-fade at 900 frames per second: each menu screen turns the fade round,
// runs at 60, stops the old music and asks for the advertisement the play scene will show.
TEST_F(FaderTest, EachMenuScreenStartsAfreshWhateverTheLastSceneLeft) {
  open("rm_valores");
  for (const char* screen : {"rm_Albunes", "rm_menu"}) {
    g().negrito = 1;
    host.game().setTargetFps(900);
    const int loads = host.ads.loads;
    host.log.clear();
    enter(screen);
    EXPECT_EQ(g().negrito, 0) << screen;
    EXPECT_EQ(host.game().targetFps(), 60) << screen;
    EXPECT_EQ(host.ads.loads, loads + 1) << screen;
    EXPECT_TRUE(logged("sound-stop-all")) << screen;
    clearFader();
    EXPECT_TRUE(gateOpen(host.scene())) << screen;
  }
}

TEST_F(FaderTest, ATapBeforeTheScreenHasClearedDoesNothingOnAGatedControl) {
  open("rm_menu");
  obj_gamemodes& toggle = find<obj_gamemodes>();
  host.frames(19);
  click(toggle);  // frame 20: the handlers still see the last step of the fade
  host.frames(3);
  EXPECT_EQ(g().gamemodes, 2);
  EXPECT_EQ(toggle.bounce.paso, 0);
  click(toggle);
  host.frame();
  EXPECT_EQ(g().gamemodes, 1);
}

TEST_F(FaderTest, HalfDarkIsReachedInTenFramesFromClearOrBlackAndHeld) {
  open("rm_valores");
  for (bool fromBlack : {false, true}) {
    enter("rm_menu");  // a fresh screen, black
    if (!fromBlack) clearFader();
    g().negrito = 0.5;
    host.frames(9);
    EXPECT_FALSE(feq(fader().alpha, 0.5)) << fromBlack;
    host.frame();
    EXPECT_EQ(fader().alpha, 0.5) << fromBlack;
    host.frames(30);
    EXPECT_EQ(fader().alpha, 0.5);
    EXPECT_FALSE(gateOpen(host.scene()));
    EXPECT_TRUE(halfGateOpen(host.scene()));
  }
}

TEST_F(FaderTest, DarkModeClimbsToBlackInTwoHundredFramesWhateverTheTarget) {
  open("rm_menu");
  clearFader();
  fader().dark = 1;
  g().negrito = 0;
  host.frames(199);
  EXPECT_LT(fader().alpha, 1);
  EXPECT_NEAR(fader().alpha, 0.995, 1e-9);
  host.frame();
  EXPECT_EQ(fader().alpha, 1);
  host.frames(5);
  EXPECT_EQ(fader().alpha, 1);
}

}  // namespace
}  // namespace kes::test
