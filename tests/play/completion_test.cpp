// Completion, records, the banner, failure, the life meter and the score bar.
#include <algorithm>

#include "assets/sounds.hpp"
#include "assets/sprites.hpp"
#include "platform/ini.hpp"
#include "play/obj_gg.hpp"
#include "play/obj_pause.hpp"
#include "play/obj_pause_buttons.hpp"
#include "play/obj_sms.hpp"
#include "play/obj_vida.hpp"
#include "state/settings.hpp"
#include "tests/play/play_fixture.hpp"

namespace kes::test {
namespace {

class EndTest : public PlayTest {
 protected:
  // Plays until the level track runs, then lets it end: the next frame completes the level.
  void completeWith(double score) {
    untilTrack();
    g().puntaje = score;
    host.audio.stopAll();
    for (int f = 0; f < 100 && !ctrl().completed; ++f) frame();  // the watch tests from tick 200
    ASSERT_TRUE(ctrl().completed);
  }
  double savedRecord(const std::string& prefix, int level) {
    IniFile ini(dir / kSettingsFile);
    return ini.readReal(kSettingsSection, prefix + std::to_string(level) + "]", -1);
  }
  bool screenTextHas(const std::string& text) {
    auto texts = host.game().draw().screenTexts();
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  // Fails the level: a note taken by the miss line while life is spent.
  void failNow() {
    g().vida = 0;
    noteAt(360, -300);
    frame();
    ASSERT_FALSE(scene().exists<obj_prueba_lvl>());
  }
  void click(double sx, double sy) { frame({pointerDown(sx, sy), pointerUp(sx, sy)}); }
  // Screen-space drawings of the last frame that came after the banner's black layer, its own
  // text left out; -1 when no black layer was drawn.
  int drawnOverTheBlackLayer(const std::string& bannerText) {
    const auto& cmds = host.game().draw().commands();
    auto black = std::find_if(cmds.begin(), cmds.end(), [](const DrawCmd& c) {
      return c.layer == Layer::Screen && c.kind == DrawCmd::Kind::Sprite && c.sprite == &spr::negro;
    });
    if (black == cmds.end()) return -1;
    return static_cast<int>(std::count_if(std::next(black), cmds.end(), [&](const DrawCmd& c) {
      return c.layer == Layer::Screen && !(c.kind == DrawCmd::Kind::Text && c.text == bannerText);
    }));
  }
};

struct RecordCase {
  const char* name;
  int gamemodes;
  const char* difficulty;
  double before, score;
  double after;       // the record in memory after the completion
  double saved;       // the record in data.ini (start-up wrote 0)
  double vida = 100;  // life when the track ends
};
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RecordTest : public EndTest, public ::testing::WithParamInterface<RecordCase> {};

TEST_P(RecordTest, OnlyAGreaterScoreInModeTwoRaisesTheRecordAndSavesIt) {
  const RecordCase c = GetParam();
  playEmpty([&](Globals& g) {
    g.gamemodes = c.gamemodes;
    g.dificultad = c.difficulty;
    g.nivel = 4;
    (*g.recordsFor(c.difficulty))[4] = c.before;
  });
  g().vida = c.vida;
  completeWith(c.score);
  EXPECT_TRUE(scene().exists<obj_gg>()) << "completed, not failed";
  EXPECT_DOUBLE_EQ((*g().recordsFor(c.difficulty))[4], c.after);
  const char* prefix =
      std::string(c.difficulty) == "EASY" ? "global.pianorecord1[" : "global.pianorecord3[";
  EXPECT_DOUBLE_EQ(savedRecord(prefix, 4), c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTest,
    ::testing::Values(RecordCase{"GreaterRaises", 2, "INSANE", 1000, 1500, 1500, 1500},
                      RecordCase{"EasyHasItsOwn", 2, "EASY", 0, 800, 800, 800},
                      RecordCase{"EqualLeaves", 2, "INSANE", 1500, 1500, 1500, 0},
                      RecordCase{"LowerLeaves", 2, "INSANE", 1500, 1200, 1500, 0},
                      RecordCase{"ModeOneNever", 1, "INSANE", 0, 1500, 0, 0},
                      // Life spent on the last note: no note is left to fail the level.
                      RecordCase{"SpentLifeStillRaises", 2, "INSANE", 0, 800, 800, 800, -5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndTest, CompletionShowsTheBannerUntilItsSoundEndsThenTheSongScreen) {
  playEmpty([](Globals& g) { g.dificultad = "HARD"; });
  completeWith(4500);
  EXPECT_TRUE(host.audio.isPlaying(snd_gg));
  EXPECT_EQ(scene().first<obj_negro>()->dark, 1);
  EXPECT_FALSE(scene().exists<obj_pause>());
  EXPECT_FALSE(scene().exists<obj_pause_buttons>());
  EXPECT_TRUE(scene().exists<obj_prueba_lvl>());
  const double y0 = line().y;
  frame();
  EXPECT_GT(line().y, y0) << "the line keeps moving";
  const std::string banner = "LEVEL COMPLETED!\nDIFICULT: HARD\nSCORE: 4500";
  EXPECT_TRUE(screenTextHas(banner));
  // A sign fading over the banner would be drawn after it if it were not the topmost.
  noteAt(360, -300);
  frame();
  EXPECT_EQ(drawnOverTheBlackLayer(banner), 0)
      << "score bar, life meter and signs lie under the black layer";
  int waited = 2;
  while (scene().name() == "Niveles" && waited < 1000) {
    EXPECT_EQ(host.ads.shows, 0);
    frame();
    ++waited;
  }
  EXPECT_EQ(scene().name(), "rm_menu");
  EXPECT_EQ(host.ads.shows, 1);
  EXPECT_NEAR(waited, soundDurationSeconds(snd_gg) * 60, 3);
}

TEST_F(EndTest, FailureRemovesControllerBannerAndLineAndShowsTheFailedMenu) {
  playEmpty();
  untilTrack();
  failNow();
  EXPECT_FALSE(scene().exists<obj_gg>());
  EXPECT_FALSE(scene().exists<obj_linea>());
  EXPECT_TRUE(host.audio.isPlaying(snd_fail));
  EXPECT_FALSE(trackPlaying());
  EXPECT_DOUBLE_EQ(g().negrito, 0.5);
  scene().forEach<obj_pause_buttons>([](obj_pause_buttons& b) {
    EXPECT_EQ(b.F, 1);
    EXPECT_DOUBLE_EQ(b.alpha, 1);
  });
  frames(10);
  EXPECT_TRUE(halfGateOpen(scene()));
  EXPECT_EQ(count(obj_pause_buttons::kKind), 2) << "no resume in failed mode";
  EXPECT_TRUE(screenTextHas("RESET SONG"));
  EXPECT_TRUE(screenTextHas("BACK MENU"));
  EXPECT_FALSE(screenTextHas("RESUME"));
  EXPECT_FALSE(screenTextHas(g().name_song));
  // The pause button stays but does nothing.
  ASSERT_TRUE(scene().exists<obj_pause>());
  const int loads = host.ads.loads;
  frame({keyDown(key::Escape)});
  frame({keyUp(key::Escape)});
  EXPECT_EQ(host.ads.loads, loads);
  click(360, 1100);
  frame();
  EXPECT_EQ(scene().name(), "rm_menu");
  EXPECT_EQ(host.ads.shows, 1);
}

TEST_F(EndTest, ASpentLifeAfterCompletionNoLongerFails) {
  playEmpty();
  completeWith(0);
  g().vida = 0;
  noteAt(360, -300);
  frame();
  EXPECT_TRUE(scene().exists<obj_gg>());
  EXPECT_TRUE(scene().exists<obj_prueba_lvl>());
  EXPECT_EQ(count(obj_sms::kKind), 1) << "judged like any other note";
}

TEST_F(EndTest, HeartbeatQuickensAsLifeFallsAndWaitsForAClearFader) {
  playEmpty();
  obj_vida& meter = *scene().first<obj_vida>();
  for (int f = 0; f < 19; ++f) {
    frame();
    EXPECT_EQ(meter.palpito, 0) << "no beat during the opening fade";
  }
  struct Case {
    double vida;
    int frames;
  };
  for (Case c : {Case{100, 25}, Case{50, 13}, Case{10, 3}, Case{3, 1}, Case{-20, 1}}) {
    g().vida = c.vida;
    // Wait for the countdown to be armed anew, at this life.
    int left = meter.countdown(0);
    for (int f = 0; f < 30; ++f) {
      frame();
      if (meter.countdown(0) > left || (c.frames == 1 && meter.countdown(0) == 1 && left == 1))
        break;
      left = meter.countdown(0);
    }
    EXPECT_EQ(meter.countdown(0), c.frames) << "life " << c.vida;
  }
  g().vida = 100;
  bool beat = false;
  for (int f = 0; f < 30; ++f) {
    frame();
    beat = beat || meter.palpito == 1;
  }
  EXPECT_TRUE(beat);
}

TEST_F(EndTest, LifeBarFillFollowsLifeWithinItsWidth) {
  playEmpty();
  for (auto [vida, amount] : {std::pair{40.0, 40.0}, {-5.0, 0.0}, {150.0, 100.0}}) {
    g().vida = vida;
    host.game().draw().state.alpha = 0;  // as a fading text drawn before it could leave it
    frame();
    const auto& cmds = host.game().draw().commands();
    auto bar = std::find_if(cmds.begin(), cmds.end(),
                            [](const DrawCmd& c) { return c.kind == DrawCmd::Kind::Bar; });
    ASSERT_NE(bar, cmds.end());
    EXPECT_DOUBLE_EQ(bar->amount, amount) << "life " << vida;
    EXPECT_DOUBLE_EQ(bar->alpha, 1) << "opaque whatever the pen held";
  }
}

TEST_F(EndTest, ScoreBarShowsTenDigitsOrMore) {
  playEmpty();
  for (auto [score, text] : {std::pair{0.0, "0000000000"},
                             {1500.0, "0000001500"},
                             {999999999.0, "0999999999"},
                             {12345678900.0, "12345678900"}}) {
    g().puntaje = score;
    frame();
    EXPECT_TRUE(screenTextHas(text)) << text;
  }
}

}  // namespace
}  // namespace kes::test
