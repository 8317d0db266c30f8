// The arrows' transitions with their wrap-around, and where the covers lead.
#include <cmath>

#include "assets/sounds.hpp"
#include "screen_fixture.hpp"
#include "screens/fader/obj_negro.hpp"
#include "screens/obj_flecha.hpp"
#include "screens/obj_portadas.hpp"
#include "state/catalogue.hpp"

namespace kes::test {
namespace {

using ArrowsTest = ScreenTest;
using CoversTest = ScreenTest;

// One arrow press and its expected result. The screen picks the variable that moves: Albun on
// rm_Albunes, nivel on rm_menu.
struct WrapCase {
  const char* screen;
  int from;
  int arrowFrame;  // 1 next, 0 previous
  int to;
};

// Albums run from 1 to 2 and levels from 1 to 10, so previous from 1 must give 2 or 10, and next
// from the last must give 1. The rows 1 to 2 and 4 to 3 are plain steps inside the range.
const WrapCase kWraps[] = {
    {"rm_Albunes", 1, 0, 2}, {"rm_Albunes", 2, 1, 1}, {"rm_Albunes", 1, 1, 2},
    {"rm_menu", 1, 0, 10},   {"rm_menu", 10, 1, 1},   {"rm_menu", 4, 0, 3},
};

TEST_F(ArrowsTest, StepAndWrapAtTheFortiethFrameOfTheTransition) {
  open("rm_valores");
  for (const WrapCase& c : kWraps) {
    SCOPED_TRACE(std::string(c.screen) + " from " + std::to_string(c.from));
    enter(c.screen);
    const bool albums = std::string(c.screen) == "rm_Albunes";
    int& value = albums ? g().Albun : g().nivel;
    value = c.from;
    clearFader();
    host.log.clear();
    click(find<obj_flecha>("frame", c.arrowFrame));
    EXPECT_TRUE(logged("sound-start " + soundName(snd_traniscion) + " once"));
    EXPECT_EQ(g().negrito, 1);
    // The release only starts the fade and the sound; the step itself waits for the fortieth
    // frame, so the old value must hold through the thirty-ninth.
    host.frames(39);
    EXPECT_EQ(value, c.from);
    EXPECT_NEAR(find<obj_negro>().alpha, 1, 1e-9);  // black well before the change
    host.log.clear();
    host.frame();
    EXPECT_EQ(value, c.to);
    EXPECT_EQ(g().negrito, 0);
    if (albums) {
      EXPECT_FALSE(logged("sound-stop-all"));  // the album screen's music only dips
    } else {
      // The new level's title and track are looked up in the same frame, and its music starts.
      EXPECT_EQ(g().name_song, levelRow(c.to)->title);
      // Levels count from 1 and sprite frames from 0: level 10 shows frame 9.
      EXPECT_EQ(find<obj_portadas>().frame, c.to - 1);
      EXPECT_TRUE(logged("sound-stop-all"));
      EXPECT_TRUE(logged("sound-start " + soundName(levelRow(c.to)->track) + " loop"));
      const double at = host.audio.position(levelRow(c.to)->track);  // at one of the marks
      EXPECT_TRUE(at == 0 || (at >= 20 && at <= 70 && std::fmod(at, 10) == 0)) << at;
      // A position that passed the check above is whole, so the cast to int drops nothing.
      EXPECT_TRUE(logged("sound-seek " + soundName(levelRow(c.to)->track) + " " +
                         std::to_string(static_cast<int>(at))));
    }
    // The black has to clear again before input counts, twenty frames from the change, as when a
    // screen opens.
    host.frames(20);
    EXPECT_TRUE(gateOpen(host.scene()));
  }
}

TEST_F(ArrowsTest, ASecondReleaseDuringTheTransitionDoesNothing) {
  open("rm_menu");
  clearFader();
  obj_flecha& next = find<obj_flecha>("frame", 1);
  click(next);
  host.frame();
  click(next);
  click(find<obj_flecha>("frame", 0));
  // Eighty frames leave room for a second full transition of forty, so a queued or restarted step
  // would show as a level other than 2.
  host.frames(80);
  EXPECT_EQ(g().nivel, 2);
}

TEST_F(ArrowsTest, AReleaseBeforeTheScreenHasClearedIsIgnored) {
  open("rm_Albunes");
  host.frames(10);
  click(find<obj_flecha>("frame", 1));
  host.frames(60);
  EXPECT_EQ(g().Albun, 1);
  EXPECT_EQ(g().Albun_Name, "Gaming Zone");
}

TEST_F(CoversTest, TheSongCoverOpensThePlaySceneOrTheRecorderTwentyFramesAfterRelease) {
  for (int creador : {0, 1}) {
    TempDataDir data;
    // Each pass has its own data folder and host, so the second starts with nothing the first has
    // saved or loaded.
    HeadlessHost h(data.path, 3);
    h.start([&] { h.g().creador = creador; });
    h.game().gotoScene("rm_menu");
    h.frame();
    h.frames(20);
    obj_portadas& cover = *h.scene().first<obj_portadas>();
    const Point p = h.scene().view.roomToScreen(cover.x, cover.y);
    h.frame({pointerDown(p.x, p.y), pointerUp(p.x, p.y)});
    EXPECT_EQ(h.g().negrito, 1);
    h.frames(19);
    EXPECT_EQ(h.scene().name(), "rm_menu");
    EXPECT_NEAR(h.scene().first<obj_negro>()->alpha, 1, 1e-9);  // black when it acts
    h.frame();
    EXPECT_EQ(h.scene().name(), creador ? "Creador" : "Niveles");
  }
}

TEST_F(CoversTest, TheFirstAlbumAlwaysOpensTheSongScreenAtLevelOne) {
  open("rm_Albunes");
  g().nivel = 7;
  clearFader();
  click(find<obj_portadas_2>());
  EXPECT_EQ(framesUntilScene("rm_menu", 25), 20);
  EXPECT_EQ(g().nivel, 1);
}

TEST_F(CoversTest, TheSecondAlbumOpensTheStorePageAndTheScreenClearsAgain) {
  open("rm_valores");
  host.game().config.storeMakerUrl = "https://a.test/maker";
  enter("rm_Albunes");
  g().Albun = 2;
  clearFader();
  obj_portadas_2& cover = find<obj_portadas_2>();
  EXPECT_EQ(cover.frame, 1);
  click(cover);
  host.frames(20);
  ASSERT_EQ(host.browser.opened, std::vector<std::string>{"https://a.test/maker"});
  // The page opens at full black on the twentieth frame, and the fade then needs twenty more to
  // clear, because the scene is not left.
  host.frames(20);
  EXPECT_EQ(host.scene().name(), "rm_Albunes");
  EXPECT_TRUE(gateOpen(host.scene()));
  EXPECT_EQ(cover.frame, 1);
}

TEST_F(CoversTest, WithTheHackSwitchTheAlbumCoverTurnsYellowAndStaysSo) {
  open("rm_Albunes", [&] { g().hack = 1; });
  obj_portadas_2& cover = find<obj_portadas_2>();
  host.frame();
  EXPECT_EQ(cover.tint, kWhite);
  g().Albun = 2;
  host.frame();
  EXPECT_EQ(cover.tint, kYellow);
  g().Albun = 1;
  // Back on the first album the picture follows, to frame 0, but the tint is not taken back.
  host.frame();
  EXPECT_EQ(cover.tint, kYellow);
  EXPECT_EQ(cover.frame, 0);
}

TEST_F(CoversTest, ACoverReleasedWhileTheScreenIsDarkDoesNothing) {
  open("rm_menu");
  host.frames(15);
  obj_portadas& cover = find<obj_portadas>();
  press(cover);
  release(cover);
  EXPECT_EQ(cover.bounce.paso, 0);
  // The test starts on rm_menu, so 0 means that Niveles did not come within the forty frames,
  // twice the cover's usual wait.
  EXPECT_EQ(framesUntilScene("Niveles", 40), 0);
}

}  // namespace
}  // namespace kes::test
