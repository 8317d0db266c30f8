// The pause menu: what pauses, what the menu's buttons do and when they respond.
#include <algorithm>

#include "play/obj_pause.hpp"
#include "play/obj_pause_buttons.hpp"
#include "tests/play/play_fixture.hpp"

namespace kes::test {
namespace {

// Screen places of the pause button and the menu's buttons.
constexpr Point kPause{670, 50}, kResume{360, 500}, kReset{360, 800}, kBack{360, 1100};

class PauseTest : public PlayTest {
 protected:
  void click(Point p) { frame({pointerDown(p.x, p.y), pointerUp(p.x, p.y)}); }
  void releaseKey(int k) {
    frame({keyDown(k)});
    frame({keyUp(k)});
  }
  // Pauses with Escape once the track plays, and waits for the menu (fader at half dark).
  void openMenu() {
    untilTrack();
    releaseKey(key::Escape);
    frames(11);
    ASSERT_TRUE(halfGateOpen(scene()));
  }
  bool paused() { return scene().parkedCount(obj_prueba_lvl::kKind) == 1; }
  int sceneStarts() {
    int n = 0;
    for (const std::string& e : host.log.events()) n += e == "scene Niveles";
    return n;
  }
};

TEST_F(PauseTest, BeforeTheTrackARequestOnlyBouncesTheButton) {
  playEmpty();
  clearFader();
  releaseKey(key::Escape);
  EXPECT_EQ(scene().first<obj_pause>()->bounce.paso, 4);
  frames(3);
  EXPECT_FALSE(paused());
  EXPECT_EQ(host.ads.loads, 0);
  EXPECT_DOUBLE_EQ(g().negrito, 0);
}

struct Trigger {
  const char* name;
  std::vector<std::vector<InputEvent>> frames;  // the input of each frame, the request in the last
};
void PrintTo(const Trigger& t, std::ostream* os) { *os << t.name; }

InputEvent osPause() {
  InputEvent e;
  e.type = InputEvent::Type::OsPause;
  return e;
}
InputEvent right(InputEvent::Type t) {
  InputEvent e;
  e.type = t;
  e.x = kPause.x;
  e.y = kPause.y;
  return e;
}

class TriggerTest : public PauseTest, public ::testing::WithParamInterface<Trigger> {};

TEST_P(TriggerTest, APauseHalvesTheLightFreezesTheLevelAndPausesTheMusic) {
  playEmpty();
  untilTrack();
  for (const auto& ev : GetParam().frames) frame(ev);
  EXPECT_EQ(host.ads.loads, 1);
  EXPECT_FALSE(paused()) << "the pause step comes one frame later";
  frame();
  EXPECT_TRUE(paused());
  EXPECT_DOUBLE_EQ(g().negrito, 0.5);
  EXPECT_EQ(line().inactive, 1);
  scene().forEach<obj_pause_buttons>([](obj_pause_buttons& b) { EXPECT_DOUBLE_EQ(b.alpha, 1); });
  const double at = host.audio.position(g().menu_song);
  const double y = line().y;
  frames(30);
  EXPECT_TRUE(trackPlaying()) << "paused, not stopped";
  EXPECT_DOUBLE_EQ(host.audio.position(g().menu_song), at);
  EXPECT_DOUBLE_EQ(line().y, y);
}

INSTANTIATE_TEST_SUITE_P(
    Triggers, TriggerTest,
    ::testing::Values(
        Trigger{"Escape", {{keyDown(key::Escape)}, {keyUp(key::Escape)}}},
        Trigger{"BackKey", {{keyDown(key::Backspace)}, {keyUp(key::Backspace)}}},
        Trigger{"PauseButton", {{pointerDown(kPause.x, kPause.y), pointerUp(kPause.x, kPause.y)}}},
        Trigger{"RightButton",
                {{right(InputEvent::Type::RightDown), right(InputEvent::Type::RightUp)}}},
        Trigger{"OperatingSystem", {{osPause()}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PauseTest, WhileTheMenuShowsThePauseKeysDoNothing) {
  playEmpty();
  openMenu();
  releaseKey(key::Escape);
  releaseKey(key::Backspace);
  EXPECT_EQ(host.ads.loads, 1);
}

TEST_F(PauseTest, MenuButtonsRespondOnlyAtHalfDark) {
  playEmpty();
  untilTrack();
  releaseKey(key::Escape);
  frames(3);  // dimming
  click(kResume);
  frames(12);
  EXPECT_TRUE(paused()) << "a click while dimming is lost";
  click(kResume);
  frame();
  EXPECT_FALSE(paused());
  frame();
  click(kReset);  // the fader is on its way back to clear
  frames(3);
  EXPECT_EQ(sceneStarts(), 1);
}

TEST_F(PauseTest, SlidingOffAButtonCancelsIt) {
  playEmpty();
  openMenu();
  frame({pointerDown(kResume.x, kResume.y)});
  obj_pause_buttons* resume = nullptr;
  scene().forEach<obj_pause_buttons>([&](obj_pause_buttons& b) {
    if (b.boton == 1) resume = &b;
  });
  ASSERT_NE(resume, nullptr);
  EXPECT_EQ(resume->bounce.paso, 1);
  frame({pointerMove(kResume.x, 1400)});
  EXPECT_EQ(resume->bounce.paso, 4);
  frame({pointerUp(kResume.x, 1400)});
  frames(5);
  EXPECT_TRUE(paused());
}

TEST_F(PauseTest, MenuButtonsBounceByTicksAndTheirLabelsSwellWithThem) {
  playEmpty();
  openMenu();
  obj_pause_buttons* reset = nullptr;
  scene().forEach<obj_pause_buttons>([&](obj_pause_buttons& b) {
    if (b.boton == 2) reset = &b;
  });
  ASSERT_NE(reset, nullptr);
  // At the scene's own 900 frames per second a frame is a fifteenth of a tick.
  constexpr std::int64_t k900fps = 1111;
  frame({pointerDown(kReset.x, kReset.y)}, k900fps);
  const double ticks = g().delta_factor;
  ASSERT_LT(ticks, 0.1);
  for (int f = 1; f <= 3; ++f) {
    EXPECT_NEAR(reset->xscale, 0.85 + 0.02 * ticks * f, 1e-9) << "frame " << f;
    EXPECT_EQ(reset->yscale, reset->xscale);
    const auto& cmds = host.game().draw().commands();
    auto label = std::find_if(cmds.begin(), cmds.end(), [](const DrawCmd& c) {
      return c.kind == DrawCmd::Kind::Text && c.text == "RESET SONG";
    });
    ASSERT_NE(label, cmds.end());
    EXPECT_NEAR(label->xscale, reset->xscale * 0.85, 1e-12);
    frame({}, k900fps);
  }
}

TEST_F(PauseTest, ResumeRunsTheLevelAgainButHitsWaitForAClearFader) {
  playEmpty();  // no notes at all: the line must still move again
  openMenu();
  const double at = host.audio.position(g().menu_song);
  click(kResume);
  frame();
  EXPECT_FALSE(paused());
  EXPECT_EQ(line().inactive, 0);
  EXPECT_DOUBLE_EQ(g().negrito, 0);
  const double y = line().y;
  frames(4);
  EXPECT_GT(line().y, y);
  EXPECT_GT(host.audio.position(g().menu_song), at);
  frame({keyDown(key::J)});
  EXPECT_EQ(count(kindId("obj_bala")), 0) << "the fader is not clear yet";
  frame({keyUp(key::J)});
  frames(4);
  frame({keyDown(key::J)});
  EXPECT_EQ(count(kindId("obj_bala")), 1);
}

TEST_F(PauseTest, ThePauseHoldsTheLoaderAndTheResumeGoesOnWithTheNextEntry) {
  play([](Globals& g) { g.nivel = 10; });  // 2,751 entries: still loading when the track starts
  obj_prueba_lvl* c = scene().first<obj_prueba_lvl>();
  openMenu();
  ASSERT_TRUE(c->parked());
  const int read = c->fpn;
  const int laid = notesLaid();
  frames(50);
  EXPECT_EQ(c->fpn, read);
  EXPECT_EQ(notesLaid(), laid);
  click(kResume);
  frame();  // the resume: the controller's pending countdown runs again from the next frame
  frames(10);
  EXPECT_EQ(c->fpn, read + 10);
  EXPECT_EQ(notesLaid(), laid + 10);
}

TEST_F(PauseTest, ResetRestartsTheLevel) {
  playEmpty();
  openMenu();
  g().vida = 40;
  click(kReset);
  frame();
  EXPECT_EQ(sceneStarts(), 2);
  EXPECT_DOUBLE_EQ(g().vida, 100);
  EXPECT_FALSE(paused());
  EXPECT_EQ(ctrl().fpn, 0);
}

TEST_F(PauseTest, BackShowsTheInterstitialAndOpensTheSongScreen) {
  playEmpty();
  openMenu();
  click(kBack);
  EXPECT_EQ(host.ads.shows, 0);
  frame();
  EXPECT_EQ(host.ads.shows, 1);
  EXPECT_EQ(scene().name(), "rm_menu");
}

// Keys and a controller work the menu as clicks do: the first move shows the focus on
// "RESUME", the next ones go down the menu; Enter, Space or the controller's A presses.
TEST_F(PauseTest, TheMenuByKeysDoesWhatItsClicksDo) {
  const struct {
    const char* what;
    std::vector<int> keys;  // the moves, then the press
    const char* scene;
    bool paused;
    int starts;
  } cases[] = {
      {"resume", {key::Enter}, "Niveles", false, 1},
      {"reset", {key::Down, key::Down, key::Space}, "Niveles", false, 2},
      {"back", {key::Down, key::Down, key::Down, key::PadA}, "rm_menu", false, 1},
      {"nothing above resume; right goes on",
       {key::Up, key::Up, key::Right, key::Enter},
       "Niveles",
       false,
       2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    playEmpty();
    openMenu();
    host.log.clear();
    for (int k : c.keys) releaseKey(k);
    frames(2);
    EXPECT_EQ(scene().name(), c.scene);
    if (scene().name() == std::string("Niveles")) {
      EXPECT_EQ(paused(), c.paused);
    }
    EXPECT_EQ(sceneStarts() + 1, c.starts);
  }
}

TEST_F(PauseTest, ATrackEndingBeforeThePauseStepLeavesTheLevelToComplete) {
  playEmpty();
  untilTrack();
  frame({keyDown(key::Escape)});
  frame({keyUp(key::Escape)});
  host.audio.stopAll();
  frame();
  EXPECT_FALSE(paused());
  EXPECT_EQ(line().inactive, 0);
  for (int f = 0; f < 100 && !ctrl().completed; ++f) frame();
  EXPECT_TRUE(ctrl().completed);
}

TEST_F(PauseTest, HiddenButtonsIgnoreTheOpeningFadesPassAtHalfDark) {
  playEmpty();
  frames(10);  // the opening fade stands at 0.5 for the next frame's pointer events
  ASSERT_TRUE(halfGateOpen(scene()));
  click(kReset);
  frames(3);
  EXPECT_EQ(sceneStarts(), 1);
}

}  // namespace
}  // namespace kes::test
