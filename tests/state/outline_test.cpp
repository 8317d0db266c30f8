/*
 * Draws outlined text into a DrawList and inspects the commands it queued, with no real screen
 * involved. The outline copies are expected first and the text itself last, so the tests index
 * copies from the front and take the text from the back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "state/outline.hpp"

namespace kes {
namespace {

std::vector<const DrawCmd*> texts(const DrawList& dl) {
  std::vector<const DrawCmd*> out;
  // The pointers refer to the list's own commands, so dl must outlive them and take no more
  // drawing meanwhile.
  for (const auto& c : dl.commands())
    if (c.kind == DrawCmd::Kind::Text) out.push_back(&c);
  return out;
}

TEST(Outline, CopiesRingTheTextAtEvenAnglesFrom45) {
  for (int copies : {15, 20, 30, 1}) {
    DrawList dl;
    dl.setLayer(Layer::Screen);
    dl.state.color = kWhite;
    draw_text_outline(dl, 360, 50, "A", 3, kBlack, copies, 0.4, 0.4, 0);
    auto t = texts(dl);
    ASSERT_EQ(t.size(), static_cast<std::size_t>(copies) + 1);
    for (int i = 0; i < copies; ++i) {
      // With 20 copies the step is 18 degrees, so copy 1 sits at 63 degrees; a single copy sits at
      // 45.
      double a = (45 + i * 360.0 / copies) * std::numbers::pi / 180;
      EXPECT_NEAR(t[i]->x, 360 + 3 * std::cos(a), 1e-9);
      EXPECT_NEAR(t[i]->y, 50 - 3 * std::sin(a), 1e-9);
      EXPECT_EQ(t[i]->color, kBlack);
    }
    EXPECT_EQ(t.back()->x, 360);
    EXPECT_EQ(t.back()->color, kWhite);
    EXPECT_EQ(dl.state.color, kWhite);
  }
}

TEST(Outline, FirstCopyUpAndRightAndColourRestored) {
  DrawList dl;
  dl.state.color = Color{10, 20, 30};
  dl.state.alpha = 0.5;
  draw_text_outline(dl, 100, 100, "X", 3, Color{200, 0, 0}, 15, 1, 1, 0);
  auto t = texts(dl);
  // The first copy is at 45 degrees and radius 3: 3 * 0.7071 = 2.1213 on both axes.
  EXPECT_NEAR(t[0]->x - 100, 2.1213, 1e-4);
  EXPECT_NEAR(100 - t[0]->y, 2.1213, 1e-4);  // above: y grows downward
  EXPECT_EQ(t[0]->color, (Color{200, 0, 0}));
  EXPECT_EQ(t[0]->alpha, 0.5);  // copies share the text's alpha
  EXPECT_EQ(dl.state.color, (Color{10, 20, 30}));
  EXPECT_EQ(t.back()->color, (Color{10, 20, 30}));
}

TEST(Outline, HashIsALineBreakInEveryCopy) {
  DrawList dl;
  draw_text_outline(dl, 360, 800, "LEVEL COMPLETED!#DIFICULT: HARD#SCORE: 1500", 4, kBlack, 20, 0.9,
                    0.9, 0);
  for (const DrawCmd* c : texts(dl))
    EXPECT_EQ(c->text, "LEVEL COMPLETED!\nDIFICULT: HARD\nSCORE: 1500");
}

}  // namespace
}  // namespace kes
