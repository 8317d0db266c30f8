// The splash: the tap, the fade to the album screen, the gain, the prompt's pulse and the logo.
#include <algorithm>
#include <set>

#include "assets/sprites.hpp"
#include "screen_fixture.hpp"
#include "screens/obj_logo.hpp"

namespace kes::test {
namespace {

// The tests tell the obj_logo entities of the splash apart by depth: -1 is the logo, 0 its
// reflection, 2 is there only until the tap, and -10 is the overlay the tap brings.
class SplashTest : public ScreenTest {
 protected:
  // No frame has run when a test body begins, so its first host.frame() is the first of the
  // splash.
  void SetUp() override { open("rm_valores"); }
  // Returns the first match, or null when no entity has that depth; a test can thus check both
  // presence and absence.
  obj_logo* byDepth(int depth) {
    for (Entity* e : host.scene().all(obj_logo::kKind))
      if (e->depth == depth) return static_cast<obj_logo*>(e);
    return nullptr;
  }
  // Counts by sprite rather than depth, so a second overlay would be found wherever it was placed.
  int overlays() {
    int n = 0;
    for (Entity* e : host.scene().all(obj_logo::kKind)) n += e->sprite == &spr::negro;
    return n;
  }
  bool promptShown() {
    auto t = host.game().draw().screenTexts();
    return std::count(t.begin(), t.end(), "Tap the Screen to Start") > 0;
  }
};

TEST_F(SplashTest, ATapInTheFirstFrameFadesToTheAlbumScreen) {
  const InputEvent taps[] = {pointerUp(100, 100), keyUp(key::Enter)};
  for (const InputEvent& tap : taps) {
    // The first pass ends on the album screen, so the second must restart the game to reach the
    // splash again. The first pass skips this, which puts its tap in the very first frame.
    if (host.scene().name() != "rm_valores") {
      host.game().restartGame();
      host.frame();
    }
    // A release counts without a press first: the end of any touch is a tap.
    InputEvent before =
        tap.type == InputEvent::Type::KeyUp ? keyDown(key::Enter) : pointerDown(100, 100);
    host.frame({before, tap});
    ASSERT_EQ(overlays(), 1);
    obj_logo* overlay = byDepth(-10);
    ASSERT_NE(overlay, nullptr);
    // The overlay already takes its first step of 0.02 in the frame of the tap. After 49 more
    // frames it reaches 50 * 0.02 = 1, and the frame after that shows the album screen, hence 50
    // below.
    EXPECT_NEAR(overlay->alpha, 0.02, 1e-9);
    EXPECT_NE(byDepth(3), nullptr);
    EXPECT_EQ(byDepth(2), nullptr);
    EXPECT_EQ(framesUntilScene("rm_Albunes", 60), 50);
  }
}

TEST_F(SplashTest, ARightClickOrAKeyOtherThanAReleasedEnterIsNoTap) {
  const Point p{360, 800};
  const std::vector<InputEvent> notTaps[] = {
      {rightEvent(InputEvent::Type::RightDown, p), rightEvent(InputEvent::Type::RightUp, p)},
      {keyDown(key::Enter)},
      {keyDown(key::Space), keyUp(key::Space)},
      {pointerDown(p.x, p.y)},
  };
  // The cases share one running game, so what an earlier case holds down stays down in the later
  // ones.
  for (const auto& events : notTaps) {
    host.frame(events);
    EXPECT_EQ(overlays(), 0);
    EXPECT_NE(byDepth(2), nullptr);
  }
  host.frame({keyUp(key::Enter)});  // the Enter held down since the second case
  EXPECT_EQ(overlays(), 1);
}

TEST_F(SplashTest, FurtherTapsMakeNoSecondOverlay) {
  host.frames(5);
  // This must be the first tap, since nothing stands at depth 2 afterwards; the later ones use a
  // fixed point and a key instead.
  click(*byDepth(2));
  host.frame({pointerDown(300, 300), pointerUp(300, 300)});
  host.frame({keyDown(key::Enter), keyUp(key::Enter)});
  EXPECT_EQ(overlays(), 1);
  host.frame();
  EXPECT_FALSE(promptShown());
}

TEST_F(SplashTest, TheMusicFadesInAndDropsToSilenceAtTheTap) {
  EXPECT_EQ(host.audio.masterGain(), 0);
  host.frames(20);
  EXPECT_NEAR(g().volumen, 20 * 0.015, 1e-9);
  EXPECT_NEAR(host.audio.masterGain(), g().volumen, 1e-12);
  host.frame({pointerDown(1, 1), pointerUp(1, 1)});
  // The gain leaves the 0.3 it had reached and starts over with the overlay, 0.02 a frame: 0.02 +
  // 48 * 0.02 = 0.98 after the next 48 frames.
  EXPECT_NEAR(g().volumen, 0.02, 1e-9);
  host.frames(48);
  EXPECT_NEAR(g().volumen, 0.98, 1e-9);
  host.frame();
  EXPECT_NEAR(g().volumen, 1, 1e-9);  // full as the overlay turns black
}

TEST_F(SplashTest, ThePromptFadesInOverAHundredFramesThenPulsesAboveHalf) {
  double last = -1;
  for (int f = 1; f <= 400; ++f) {
    host.frame();
    // Stays at -1 if the frame draws no such text, which the assertion below then reports with the
    // frame number.
    double drawn = -1;
    for (const DrawCmd& c : host.game().draw().commands())
      if (c.kind == DrawCmd::Kind::Text && c.text == "Tap the Screen to Start" &&
          c.color == kWhite) {
        drawn = c.alpha;
        EXPECT_EQ(c.x, 360);
        EXPECT_EQ(c.y, 1530);
        EXPECT_EQ(c.xscale, 0.67);
      }
    ASSERT_GE(drawn, 0) << f;
    // Through frame 100 the alpha may only hold or rise; from frame 101 it may fall again, but not
    // below 0.5.
    if (f <= 100) {
      EXPECT_GE(drawn, last - 1e-9) << f;
    } else {
      EXPECT_GE(drawn, 0.5 - 1e-9) << f;
    }
    last = drawn;
  }
}

TEST_F(SplashTest, TheLogoJittersAmongItsScalesAndTheReflectionFollowsUpsideDown) {
  const std::set<double> allowed{1.03, 1.01, 1.02, 1.0, 0.99, 0.98, 0.97};
  // The scales are compared exactly, so these must be the same literals the logo picks from, not
  // values worked out from them.
  obj_logo* logo = byDepth(-1);
  obj_logo* reflection = byDepth(0);
  ASSERT_TRUE(logo && reflection);
  std::set<double> seen;
  int changes = 0;
  double prev = logo->xscale;
  for (int f = 1; f <= 300; ++f) {
    host.frame();
    ASSERT_EQ(allowed.count(logo->xscale), 1u) << logo->xscale;
    EXPECT_EQ(logo->yscale, logo->xscale);
    EXPECT_EQ(reflection->xscale, logo->xscale) << f;
    // The negative factor flips the image and halves its height: a logo at 1.02 gives a reflection
    // 1.02 wide and -0.51 high.
    EXPECT_EQ(reflection->yscale, logo->yscale * -0.5) << f;
    seen.insert(logo->xscale);
    // Picking the same scale twice in a row does not count as a change. The lower bound allows for
    // that: 300 / 5 = 60 picks at the slowest pace, cut by 5 / 7 to 42 in whole numbers.
    changes += logo->xscale != prev;
    prev = logo->xscale;
  }
  EXPECT_GE(seen.size(), 5u);
  // A new scale is picked every 2 to 5 frames (sometimes the same one again).
  EXPECT_GE(changes, 300 / 5 * 5 / 7);
  // Even a pick every 2 frames gives no more than 150 changes.
  EXPECT_LE(changes, 300 / 2);
}

// The prompt draws the splash image too; only the logo and its reflection may show it.
TEST_F(SplashTest, OnlyTheLogoAndItsReflectionShowTheLogoOnScreen) {
  const Rect view = host.scene().view.roomRect();
  for (int f = 1; f <= 3; ++f) {
    host.frame();
    int shown = 0;
    for (const DrawCmd& c : host.game().draw().commands()) {
      if (c.kind != DrawCmd::Kind::Sprite || c.sprite != &spr::logo || c.layer != Layer::World)
        continue;
      // The origin is scaled along with the image, so the edge lies originX * xscale before the
      // drawing position.
      const double x1 = c.x - c.sprite->originX * c.xscale;
      const double x2 = x1 + c.sprite->width * c.xscale;
      const double y1 = c.y - c.sprite->originY * c.yscale;
      const double y2 = y1 + c.sprite->height * c.yscale;
      // A negative scale puts the second edge before the first, as with the upside-down
      // reflection, so the edges are ordered before the test. An image that merely touches the
      // view's border does not count.
      const bool overlaps = std::max(x1, x2) > view.left && std::min(x1, x2) < view.right &&
                            std::max(y1, y2) > view.top && std::min(y1, y2) < view.bottom;
      shown += overlaps && c.alpha > 0;
    }
    EXPECT_EQ(shown, 2) << f;
  }
}

TEST_F(SplashTest, DrawsTheTitleAndTheDevelopmentReadouts) {
  // Fractions on both sides of a half show that the readouts round: 57.6 reads 58 and 812.4 reads
  // 812.
  host.clock.fps = 57.6;
  host.clock.fpsReal_ = 812.4;
  host.frame();
  auto t = host.game().draw().screenTexts();
  EXPECT_EQ(std::count(t.begin(), t.end(), "The Kestrune by Morrowgale Games"), 16);
  // A multiset, because the same readout is drawn several times at one place and the copies are
  // counted.
  std::multiset<std::string> world;
  for (const DrawCmd& c : host.game().draw().commands())
    if (c.kind == DrawCmd::Kind::Text && c.layer == Layer::World && c.x == 1700)
      world.insert(c.text + "@" + std::to_string(static_cast<int>(c.y)));
  EXPECT_EQ(world.count("FPS: 58@800"), 3u);  // one readout per splash entity
  EXPECT_EQ(world.count("REAL: 812@900"), 3u);
  EXPECT_EQ(world.count("SPEED: 60@1000"), 3u);
}

}  // namespace
}  // namespace kes::test
