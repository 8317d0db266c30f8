// The hit line's followers, the turned view, the dividers, the background's pulse, and the
// hit line's kind as a label on the menu screens.
#include <algorithm>
#include <set>

#include "play/Touch_Tecla.hpp"
#include "play/obj_background.hpp"
#include "play/obj_divisor.hpp"
#include "play/obj_linea_2.hpp"
#include "play/obj_ojo.hpp"
#include "tests/play/play_fixture.hpp"

namespace kes::test {
namespace {

TEST_F(PlayTest, FollowersTakeTheLinesPlaceBeforeItMovesAndTheViewIsTurned) {
  playEmpty();
  frames(30);
  const double step = 20 * g().delta_factor;  // how far the line moved in the last frame
  const double before = line().y - step;
  EXPECT_NEAR(scene().first<obj_linea_2>()->y, before - 300, 1e-6);
  const obj_ojo& eye = *scene().first<obj_ojo>();
  EXPECT_NEAR(eye.y, before + 800, 1e-6);
  EXPECT_NEAR(scene().first<obj_background>()->y, eye.y + 15, 1e-6);
  scene().forEach<Touch_Tecla>([&](Touch_Tecla& z) { EXPECT_NEAR(z.y, before, 1e-6); });
  const View& v = scene().view;
  EXPECT_EQ(v.angle, 180);
  EXPECT_NEAR(v.cy, eye.y, 1e-6);
  // The line lies on the bottom edge; room x shows mirrored.
  Point p = v.roomToScreen(600, line().y);
  EXPECT_NEAR(p.x, 120, 1e-9);
  EXPECT_NEAR(p.y, 1600 - step, 1e-6);
  // A failure leaves the anchor, and with it the view, where they were, still turned.
  g().vida = 0;
  noteAt(360, -300);
  frame();
  ASSERT_FALSE(scene().exists<obj_linea>());
  const double stood = eye.y;
  frames(5);
  EXPECT_EQ(eye.y, stood);
  EXPECT_EQ(scene().view.angle, 180);
}

TEST_F(PlayTest, DividersStandByDifficulty) {
  for (auto [difficulty, want] : {std::pair{"EASY", std::set<double>{240, 480}},
                                  {"HARD", {180, 360, 540}},
                                  {"INSANE", {144, 288, 432, 576}}}) {
    HeadlessHost other(dir / difficulty, 3);
    other.start([&, name = difficulty] { other.g().dificultad = name; });
    other.game().gotoScene("Niveles");
    other.frame();
    std::set<double> xs;
    for (Entity* d : other.scene().all(obj_divisor::kKind)) {
      xs.insert(d->x);
      EXPECT_GT(d->box().bottom, 280000) << "the whole track";
    }
    EXPECT_EQ(xs, want) << difficulty;
  }
}

TEST_F(PlayTest, BackgroundPulsesFiveTicksUpAndDownAndRegrowsFromWhereItIs) {
  playEmpty();
  obj_background& bg = *scene().first<obj_background>();
  EXPECT_EQ(bg.frame, g().nivel - 1);
  untilTrack();  // the track start sets the pulse going
  EXPECT_EQ(bg.palpito, 1);
  std::vector<double> scales;
  for (int f = 0; f < 12; ++f) {
    scales.push_back(bg.xscale);
    frame();
  }
  EXPECT_NEAR(*std::max_element(scales.begin(), scales.end()), 2.05, 0.001);
  EXPECT_NEAR(bg.xscale, 2, 0.001);
  EXPECT_EQ(bg.palpito, 2);
  EXPECT_EQ(bg.yscale, bg.xscale);
  // Restarted while shrinking: it grows again from the scale it had reached.
  bg.palpito = 1;
  frames(5);
  bg.palpito = 2;  // (a shrink in progress)
  frames(2);
  const double reached = bg.xscale;
  bg.palpito = 1;
  frame();
  EXPECT_NEAR(bg.xscale, reached + 0.01 * g().delta_factor, 1e-9);
}

struct LabelCase {
  int xd;
  std::vector<std::string> texts;
};

TEST_F(PlayTest, LabelsDrawTheirTextsOnTheMenuScreens) {
  host.start([&] {
    g().dificultad = "HARD";
    g().nivel = 3;
    g().pianorecord2[3] = 1234.6;
    g().name_song = "Some Song";
    g().Albun_Name = "Some Album";
  });
  for (const LabelCase& c :
       {LabelCase{0, {"HARD", "Record: 1235"}}, LabelCase{1, {"Some Song"}},
        LabelCase{4, {"Some Album"}}, LabelCase{5, {"Select Album to Play"}}}) {
    obj_linea& label = scene().create<obj_linea>(360, 100);
    label.xd = c.xd;
    host.frame();
    auto texts = host.game().draw().screenTexts();
    for (const std::string& t : c.texts)
      EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end())
          << "xd " << c.xd << ": " << t;
    EXPECT_EQ(scene().view.angle, 0) << "only the play scene's view is turned";
    label.destroy();
  }
}

// Records come from the settings file unchecked: a huge one shows in full, a slightly negative
// one as 0.
TEST_F(PlayTest, RecordLineShowsWholeNumbersInFull) {
  host.start([&] { g().nivel = 2; });
  for (auto [value, text] : {std::pair{1e22, std::string("Record: 1") + std::string(22, '0')},
                             std::pair{-0.2, std::string("Record: 0")}}) {
    g().pianorecord3[2] = value;
    DrawList dl;
    dl.setLayer(Layer::Screen);
    records(dl, g());
    auto texts = dl.screenTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(dl.commands().back().text, text);
  }
  EXPECT_EQ(scoreText(12345678900), "12345678900");
  EXPECT_EQ(scoreText(0), "0000000000");
}

}  // namespace
}  // namespace kes::test
