// Menus by keyboard and controller: where the focus goes, and that a key press on a control
// does what a click on it does.
#include <functional>
#include <string>
#include <vector>

#include "screen_fixture.hpp"
#include "screens/calibra.hpp"
#include "screens/menu_focus.hpp"
#include "screens/obj_button.hpp"
#include "screens/obj_flecha.hpp"
#include "screens/obj_gamemodes.hpp"
#include "screens/obj_portadas.hpp"

namespace kes::test {
namespace {

TEST(FocusMove, ReadingOrderForLeftAndRightNearestRowForUpAndDown) {
  // The song screen's controls by centre, in reading order.
  const std::vector<Point> c{{85, 300},   {360, 690},  {90, 1090},  {360, 1090}, {630, 1090},
                             {135, 1290}, {285, 1290}, {435, 1290}, {585, 1290}};
  const struct {
    int from, code, to;
  } cases[] = {
      {1, key::Right, 2},  {1, key::D, 2},    {1, key::Left, 0},
      {1, key::A, 0},      {0, key::Left, 8}, {8, key::Right, 0},  // round at the ends
      {1, key::Down, 3},   {3, key::Down, 6},                      // the nearest of the row below
      {4, key::Down, 8},   {2, key::Up, 1},   {8, key::Up, 4},
      {0, key::Up, 0},     {8, key::Down, 8},  // nothing that way: it stays
      {-1, key::Right, 0}, {99, key::Up, 0},   // no focus yet: the first control
  };
  for (const auto& k : cases)
    EXPECT_EQ(MenuFocus::move(c, k.from, k.code), k.to) << k.from << " key " << k.code;
  EXPECT_EQ(MenuFocus::move({}, 0, key::Right), -1);
}

class FocusTest : public ScreenTest {
 protected:
  // Presses and releases a key, a frame each, then lets a frame pass.
  void key(int code) {
    host.frame({keyDown(code)});
    host.frame({keyUp(code)});
  }
  // What a screen's action leaves behind, to compare a click's with a key's.
  struct Outcome {
    std::string scene, dificultad;
    int gamemodes = 0, nivel = 0;
    std::vector<std::string> links;
    std::string dialog;
    bool operator==(const Outcome&) const = default;
  };
  Outcome outcome() {
    return {host.scene().name(), g().dificultad,      g().gamemodes,
            g().nivel,           host.browser.opened, host.dialog.lastMessage};
  }
};

TEST_F(FocusTest, AKeyPressOnAControlDoesWhatAClickOnItDoes) {
  struct Case {
    const char* what;
    const char* screen;
    std::function<Entity&(FocusTest&)> control;
    std::vector<int> keys;  // the moves, then the press
  };
  const std::vector<Case> cases{
      {"the cover plays",
       "rm_menu",
       [](FocusTest& t) -> Entity& { return t.find<obj_portadas>(); },
       {key::Enter}},
      {"the back button",
       "rm_menu",
       [](FocusTest& t) -> Entity& { return t.find<obj_button>("buton", obj_button::kBack); },
       {key::Left, key::Left, key::Space}},
      {"the difficulty",
       "rm_menu",
       [](FocusTest& t) -> Entity& { return t.find<obj_button>("buton", obj_button::kDifficulty); },
       {key::Right, key::Right, key::Right, key::Right, key::Right, key::Enter}},
      {"the mode toggle",
       "rm_menu",
       [](FocusTest& t) -> Entity& { return t.find<obj_gamemodes>(); },
       {key::Down, key::Down, key::PadA}},
      {"the calibration",
       "rm_menu",
       [](FocusTest& t) -> Entity& { return t.find<Calibra>(); },
       {key::Down, key::Down, key::Down, key::Enter}},
      {"the next song",
       "rm_menu",
       [](FocusTest& t) -> Entity& { return t.find<obj_flecha>("frame", 1); },
       {key::Up, key::Down, key::Right, key::Enter}},
      {"a link",
       "rm_Albunes",
       [](FocusTest& t) -> Entity& { return *t.host.scene().all(obj_button::kKind).at(0); },
       {key::Down, key::Down, key::Down, key::Enter}},
      {"the album cover",
       "rm_Albunes",
       [](FocusTest& t) -> Entity& { return t.find<obj_portadas_2>(); },
       {key::Enter}},
  };
  host.start();
  // Each way starts from the same state on a freshly entered screen.
  const auto fresh = [this](const char* screen) {
    g().dificultad = "EASY";
    g().gamemodes = 1;
    g().nivel = 1;
    host.browser.opened.clear();
    host.dialog.lastMessage.clear();
    enter(screen);
    clearFader();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fresh(c.screen);
    click(c.control(*this));
    host.frames(60);
    const Outcome byClick = outcome();

    fresh(c.screen);
    const Entity& target = c.control(*this);
    for (std::size_t i = 0; i + 1 < c.keys.size(); ++i) key(c.keys[i]);
    // The focus stands on the control the click went to before it is pressed.
    if (c.keys.size() > 1) {
      EXPECT_EQ(find<MenuFocus>().field("focus_x"), target.x);
      EXPECT_EQ(find<MenuFocus>().field("focus_y"), target.y);
    }
    key(c.keys.back());
    host.frames(60);
    const Outcome byKeys = outcome();
    EXPECT_EQ(byKeys.scene, byClick.scene);
    EXPECT_EQ(byKeys.dificultad, byClick.dificultad);
    EXPECT_EQ(byKeys.gamemodes, byClick.gamemodes);
    EXPECT_EQ(byKeys.nivel, byClick.nivel);
    EXPECT_EQ(byKeys.links, byClick.links);
    EXPECT_EQ(byKeys.dialog, byClick.dialog);
    // Each does something: a press that reached nothing would pass as equal to nothing.
    const Outcome untouched{c.screen, "EASY", 1, 1, {}, ""};
    EXPECT_FALSE(byKeys == untouched);
  }
}

TEST_F(FocusTest, EscapeGoesBackAScreenAndTwiceOnTheSplashQuits) {
  open("rm_menu");
  clearFader();
  key(key::Escape);
  host.frames(2);
  EXPECT_EQ(host.scene().name(), "rm_Albunes");
  clearFader();
  key(key::PadB);  // the controller's B is the same way back
  host.frames(2);
  EXPECT_EQ(host.scene().name(), "rm_valores");
  // Only a front end that can close asks for the quit; a browser page goes on.
  host.frames(5);
  key(key::Escape);
  key(key::Escape);
  EXPECT_FALSE(host.game().quitRequested());
  host.game().canQuit = true;
  key(key::Escape);
  EXPECT_EQ(find<MenuFocus>().field("quit_armed"), 1);
  EXPECT_FALSE(host.game().quitRequested());
  host.frames(200);  // the first Escape is forgotten after three seconds
  EXPECT_EQ(find<MenuFocus>().field("quit_armed"), 0);
  key(key::Escape);
  EXPECT_FALSE(host.game().quitRequested());
  key(key::Escape);
  EXPECT_TRUE(host.game().quitRequested());
}

TEST_F(FocusTest, TheRingShowsAfterAKeyAndAClickHidesIt) {
  open("rm_menu");
  clearFader();
  const auto rings = [this] {
    int n = 0;
    for (const DrawCmd& d : host.game().draw().commands())
      n += d.kind == DrawCmd::Kind::Rect && d.outline;
    return n;
  };
  host.frame();
  EXPECT_EQ(rings(), 0);
  EXPECT_EQ(find<MenuFocus>().field("focus_x"), std::nullopt);
  key(key::Right);
  EXPECT_GT(rings(), 0);
  // The first key shows where the focus is (the cover) rather than moving it.
  EXPECT_EQ(find<MenuFocus>().field("focus_x"), find<obj_portadas>().x);
  click(find<obj_flecha>());
  EXPECT_EQ(rings(), 0);
}

}  // namespace
}  // namespace kes::test
