// Which layer each control draws in: the fader darkens the world, never the screen layer.
#include <map>

#include "assets/sprites.hpp"
#include "screen_fixture.hpp"
#include "screens/decorations.hpp"

namespace kes::test {
namespace {

using DrawingTest = ScreenTest;

// Sprites are told apart by the address of their SpriteInfo, the same pointer a draw command
// carries.
struct LayerCase {
  const char* screen;
  std::vector<const SpriteInfo*> overFader;   // screen layer
  std::vector<const SpriteInfo*> underFader;  // world layer, before the fader
};

TEST_F(DrawingTest, ControlsUnderTheFaderAndButtonsLabelsAndDecorationsOverIt) {
  const LayerCase cases[] = {
      {"rm_menu",
       {&spr::button, &spr::calibra, &spr::deco_gamemode_2, &spr::esquina, &spr::linea},
       {&spr::gamemodes, &spr::flecha, &spr::portadas}},
      {"rm_Albunes", {&spr::button, &spr::linea}, {&spr::flecha, &spr::portadas_2}},
  };
  open("rm_valores");
  for (const LayerCase& c : cases) {
    enter(c.screen);
    host.frame();
    const auto& cmds = host.game().draw().commands();
    std::map<const SpriteInfo*, std::vector<std::size_t>> at;  // where each sprite was drawn
    std::map<const SpriteInfo*, Layer> layer;
    for (std::size_t i = 0; i < cmds.size(); ++i)
      if (cmds[i].kind == DrawCmd::Kind::Sprite) {
        at[cmds[i].sprite].push_back(i);
        layer[cmds[i].sprite] = cmds[i].layer;
      }
    // The fader must be drawn exactly once, or the index below would not mark a single border
    // between what it darkens and what comes after it.
    ASSERT_EQ(at[&spr::negro].size(), 1u);
    const std::size_t fader = at[&spr::negro][0];
    EXPECT_EQ(layer[&spr::negro], Layer::World);
    for (const SpriteInfo* s : c.overFader) {
      ASSERT_FALSE(at[s].empty()) << c.screen << " " << s->name;
      EXPECT_EQ(layer[s], Layer::Screen) << c.screen << " " << s->name;
    }
    for (const SpriteInfo* s : c.underFader) {
      // Has to stop here when the sprite was not drawn, because back() on an empty vector is
      // undefined.
      ASSERT_FALSE(at[s].empty()) << c.screen << " " << s->name;
      EXPECT_EQ(layer[s], Layer::World) << c.screen << " " << s->name;
      // Checking the last drawing covers the earlier ones too, since the positions were collected
      // in rising order.
      EXPECT_LT(at[s].back(), fader) << c.screen << " " << s->name;
    }
  }
}

TEST_F(DrawingTest, TheLevelColourDecorationKeepsTheColourItWasMadeWith) {
  // A colour unlike level 1's, in place before rm_menu creates the decoration. On that screen the
  // arrows replace the global colour, so only one kept by the decoration itself can still show up
  // in the drawing.
  open("rm_valores", [this] { g().colorxd = Color{1, 2, 3}; });
  enter("rm_menu");
  host.frames(5);  // the arrows' lookups have long since set level 1's colour
  EXPECT_NE(g().colorxd, (Color{1, 2, 3}));
  int drawn = 0;
  for (const DrawCmd& c : host.game().draw().commands()) {
    if (c.sprite != &spr::deco_gamemode_2) continue;
    ++drawn;
    EXPECT_EQ(c.color, (Color{1, 2, 3}));
  }
  // Without a count the loop would also pass if the decoration was never drawn.
  EXPECT_EQ(drawn, 1);
}

}  // namespace
}  // namespace kes::test
