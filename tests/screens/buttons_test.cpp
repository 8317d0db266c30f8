// Menu buttons and the mode toggle: what a release does, when it is gated and when not.
#include "platform/ini.hpp"
#include "screen_fixture.hpp"
#include "screens/obj_button.hpp"
#include "screens/obj_gamemodes.hpp"
#include "screens/obj_portadas.hpp"
#include "state/settings.hpp"

namespace kes::test {
namespace {

class ButtonsTest : public ScreenTest {
 protected:
  // Opens the file anew on each call, so a test sees what reached the disk and not the value in
  // memory; the fallback text tells a key that was never written from an empty one.
  std::string saved(const char* key) {
    IniFile ini(dir / kSettingsFile);
    return ini.readString(kSettingsSection, key, "(missing)");
  }
  // Counts the writes logged since the log was last cleared, so a caller clears it first to count
  // its own.
  int settingsWrites() {
    int n = 0;
    for (const auto& e : host.log.events()) n += e == "write data.ini";
    return n;
  }
};

TEST_F(ButtonsTest, TheDifficultyButtonCyclesOneFrameAfterEachReleaseAndSavesEachStep) {
  open("rm_menu");
  clearFader();
  obj_button& b = find<obj_button>("buton", 7);
  host.log.clear();
  // The difficulty starts at INSANE, so the first step wraps round to EASY and three steps make
  // the whole cycle.
  for (const char* want : {"EASY", "HARD", "INSANE"}) {
    const std::string before = g().dificultad;
    click(b);
    // Nothing has changed in the release's own frame; the new value and the write come with the
    // next one.
    EXPECT_EQ(g().dificultad, before);
    host.frame();
    EXPECT_EQ(g().dificultad, want);
    EXPECT_EQ(saved("dificultad"), want);
  }
  EXPECT_EQ(settingsWrites(), 3);
}

TEST_F(ButtonsTest, AnUnknownDifficultyStaysButIsStillWritten) {
  open("rm_menu");
  clearFader();
  g().dificultad = "NIGHTMARE";
  click(find<obj_button>("buton", 7));
  host.frame();
  EXPECT_EQ(g().dificultad, "NIGHTMARE");
  // The write shows that the button did act, although the value stayed the same.
  EXPECT_EQ(saved("dificultad"), "NIGHTMARE");
}

TEST_F(ButtonsTest, TheDifficultyButtonShowsTheLevelNumberUnderItsCentre) {
  open("rm_menu");
  obj_button& b = find<obj_button>("buton", 7);
  struct Case {
    int nivel;
    const char* shown;  // nullptr: no number at all
  } cases[] = {{1, "1"}, {10, "10"}, {0, nullptr}, {11, nullptr}};
  for (const Case& c : cases) {
    // The arrows put a valid level's title back every frame; an invalid one they leave alone.
    g().nivel = c.nivel;
    host.frame();
    // The number is known only by its place, 8 below the button's centre in the screen layer, and
    // this stays null if no text stands there.
    const DrawCmd* number = nullptr;
    for (const DrawCmd& cmd : host.game().draw().commands())
      if (cmd.kind == DrawCmd::Kind::Text && cmd.layer == Layer::Screen && cmd.x == b.x &&
          cmd.y == b.y + 8)
        number = &cmd;
    if (!c.shown) {
      EXPECT_EQ(number, nullptr) << c.nivel;
      // With no number expected there is nothing to look into, and the checks below would follow a
      // null pointer.
      continue;
    }
    ASSERT_NE(number, nullptr) << c.nivel;
    EXPECT_EQ(number->text, c.shown);
    EXPECT_EQ(number->color, kBlack);
    EXPECT_EQ(number->alpha, 1);
    EXPECT_EQ(number->xscale, 0.4);
    EXPECT_EQ(number->font, Font::Down_Hill);
  }
}

TEST_F(ButtonsTest, LinkButtonsOpenTheConfiguredAddresses) {
  open("rm_valores");
  GameConfig& cfg = host.game().config;
  cfg.socialUrl = "https://a.test/social";
  cfg.storeGameUrl = "https://a.test/store-game";
  cfg.videoUrl = "https://a.test/video";
  cfg.webUrl = "https://a.test/web";
  struct Case {
    const char* screen;
    int icon;
    const std::string* url;
  } cases[] = {{"rm_Albunes", 1, &cfg.socialUrl}, {"rm_Albunes", 0, &cfg.storeGameUrl},
               {"rm_Albunes", 6, &cfg.videoUrl},  {"rm_Albunes", 5, &cfg.webUrl},
               {"rm_menu", 1, &cfg.socialUrl},    {"rm_menu", 6, &cfg.videoUrl}};
  for (const Case& c : cases) {
    // The screen is entered again only when the row names another one, so the later links of a
    // screen are clicked on a scene that has already opened one.
    if (host.scene().name() != c.screen) {
      enter(c.screen);
      clearFader();
    }
    // Forgets the previous row's address, so that the single opening counted below belongs to this
    // click.
    host.browser.opened.clear();
    click(find<obj_button>("frame", c.icon));
    EXPECT_TRUE(host.browser.opened.empty());
    host.frame();
    ASSERT_EQ(host.browser.opened.size(), 1u) << c.screen << " " << c.icon;
    EXPECT_EQ(host.browser.opened[0], *c.url);
    EXPECT_EQ(host.scene().name(), c.screen);  // the screen keeps running
  }
}

TEST_F(ButtonsTest, AButtonReleasedDuringAFadeActsWithoutBouncing) {
  open("rm_menu");
  clearFader();
  obj_button& link = find<obj_button>("frame", 6);
  click(find<obj_portadas>());  // the cover starts a fade to black
  host.frames(5);
  click(link);
  EXPECT_EQ(link.bounce.paso, 0);
  host.frame();
  EXPECT_EQ(host.browser.opened.size(), 1u);
  // Its action set the target back to clear: the fade turns round, yet the cover still acts.
  EXPECT_EQ(g().negrito, 0);
  const int left = framesUntilScene("Niveles", 20);
  // The cover acts 20 frames after its release. Five have passed, the click on the link took one
  // and the frame of its action another, which leaves 13.
  EXPECT_EQ(left, 20 - 5 - 2);
}

TEST_F(ButtonsTest, ARightClickPressesButNeitherReleasesNorActs) {
  open("rm_menu");
  clearFader();
  obj_button& b = find<obj_button>("buton", 7);
  const Point p = screenPos(b);
  host.frame({rightEvent(InputEvent::Type::RightDown, p)});
  // Long enough for the held animation, 18 frames, to settle at 1.01.
  host.frames(20);
  host.frame({rightEvent(InputEvent::Type::RightUp, p)});
  host.frames(5);
  EXPECT_EQ(b.bounce.paso, 3);
  EXPECT_NEAR(b.xscale, 1.01, 1e-9);  // still held
  EXPECT_EQ(g().dificultad, "INSANE");
  // Moving away abandons the press.
  host.frame({pointerMove(p.x, 20)});
  EXPECT_EQ(b.bounce.paso, 4);
  host.frames(3);
  EXPECT_EQ(g().dificultad, "INSANE");
}

TEST_F(ButtonsTest, LeavingAPressedButtonAbandonsIt) {
  open("rm_menu");
  clearFader();
  obj_button& back = find<obj_button>("buton", 5);
  press(back);
  host.frames(3);
  host.frame({pointerMove(360, 20)});
  EXPECT_EQ(back.bounce.paso, 4);
  EXPECT_EQ(back.bounce.ahora, 1);
  // The release lands off the button, so it must not count as one; acting on it would have left
  // rm_menu within the three frames.
  host.frame({pointerUp(360, 20)});
  host.frames(3);
  EXPECT_EQ(host.scene().name(), "rm_menu");
}

TEST_F(ButtonsTest, TheModeToggleFlipsTheModeOneFrameLaterSavesItAndShowsIt) {
  open("rm_menu");
  clearFader();
  obj_gamemodes& t = find<obj_gamemodes>();
  EXPECT_EQ(t.frame, 1);
  const Point p = screenPos(t);
  // Either button releases it.
  for (auto [up, want] :
       {std::pair{InputEvent::Type::PointerUp, 1}, std::pair{InputEvent::Type::RightUp, 2}}) {
    // The event type is passed in, so rightEvent serves for the left button's events too.
    InputEvent ev = rightEvent(up, p);
    InputEvent down = rightEvent(up == InputEvent::Type::PointerUp ? InputEvent::Type::PointerDown
                                                                   : InputEvent::Type::RightDown,
                                 p);
    host.frame({down, ev});
    EXPECT_NE(g().gamemodes, want);
    host.frame();
    EXPECT_EQ(g().gamemodes, want);
    // Modes count from 1 and the faces from 0, so mode 1 shows frame 0.
    EXPECT_EQ(t.frame, want - 1);
    EXPECT_EQ(saved("gamemodes"), sixDecimal(want));
  }
}

// A stored mode the toggle does not know shows as the nearer of its faces and turns into the
// other one when pressed, and that is saved.
TEST_F(ButtonsTest, TheModeToggleTurnsAModeItDoesNotKnowIntoAKnownOne) {
  struct Case {
    int stored, want;
  };
  // 3 and 7 lie above the range and show as mode 2, so a press gives 1; 0 and -4 lie below it,
  // show as mode 1 and give 2.
  for (Case c : {Case{3, 1}, Case{7, 1}, Case{0, 2}, Case{-4, 2}}) {
    SCOPED_TRACE(c.stored);
    open("rm_menu");
    clearFader();
    g().gamemodes = c.stored;
    obj_gamemodes& t = find<obj_gamemodes>();
    const Point p = screenPos(t);
    host.frame(
        {rightEvent(InputEvent::Type::PointerDown, p), rightEvent(InputEvent::Type::PointerUp, p)});
    host.frame();
    EXPECT_EQ(g().gamemodes, c.want);
    EXPECT_EQ(saved("gamemodes"), sixDecimal(c.want));
  }
}

}  // namespace
}  // namespace kes::test
