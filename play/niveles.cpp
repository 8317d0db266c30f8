// The play scene: a level from its first note to completion or failure.
#include "play/niveles.hpp"

#include "play/Touch_Tecla.hpp"
#include "play/grades.hpp"
#include "play/obj_background.hpp"
#include "play/obj_divisor.hpp"
#include "play/obj_gg.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_linea_2.hpp"
#include "play/obj_ojo.hpp"
#include "play/obj_pause.hpp"
#include "play/obj_pause_buttons.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "play/obj_vida.hpp"
#include "play/rules.hpp"
#include "screens/fader/obj_negro.hpp"
#include "state/kestrune.hpp"
#include "state/scene_names.hpp"

namespace kes {

namespace {
constexpr double kLineStart = 300;  // notes of chart time t meet the line t ticks into the track
// Far outside the hit line's wake region: the pause menu's parking must hold until the resume.
constexpr double kControllerX = -10000;
// Touch rectangles from here to the bottom of the screen: over the lanes, under the pause
// button in the top right corner.
constexpr double kZoneTop = 200;
}  // namespace

SceneDef nivelesScene() {
  SceneDef d;
  d.name = scenes::kPlay;
  d.viewFollows = "obj_ojo";
  d.viewAngle = 180;
  d.place<obj_prueba_lvl>(kControllerX, 0);
  d.place<obj_linea>(360, kLineStart, [](obj_linea& e) {
    e.xd = obj_linea::kHitLine;
    e.depth = -1;
  });
  d.place<obj_linea_2>(360, kLineStart - 300);
  d.place<obj_ojo>(360, kLineStart + 800);
  d.place<obj_background>(360, kLineStart + 815,
                          [](obj_background& e) { e.xscale = e.yscale = 2; });
  for (int i = 0; i < kDividers; ++i)
    d.place<obj_divisor>(0, -2000, [i](obj_divisor& e) { e.setup(i); });
  for (int i = 0; i < kTouchZones; ++i)
    d.place<Touch_Tecla>(0, kZoneTop, [i](Touch_Tecla& e) { e.setup(i); });
  // The heart beats just right of the bar, so it never hides the fill of a low life.
  d.place<obj_vida>(140, 111, [](obj_vida& e) { G(e).vida = 100; });
  d.place<obj_gg>(0, 0);
  d.place<obj_pause>(50, kLineStart + 1550);
  for (int b = obj_pause_buttons::kResume; b <= obj_pause_buttons::kBackMenu; ++b)
    d.place<obj_pause_buttons>(360, kLineStart + 800, [b](obj_pause_buttons& e) { e.boton = b; });
  d.place<obj_negro>(0, 0);
  d.place<obj_tally>(kControllerX, 0);
  d.creationCode = [](Game& game) {
    Globals& g = G(game);
    g.negrito = 0;
    g.puntaje = 0;
    game.scene().background = {50, 50, 255};
    game.draw().screenWidth = 720;
    game.draw().screenHeight = 1600;
    game.setTargetFps(900);
    // A game controller plays the lanes with its face and shoulder buttons, left to right as
    // the keys lie (the left shoulder is A, the right one L); Start pauses as Escape does.
    game.input().setKeyAliases({{key::PadLeftShoulder, key::A},
                                {key::PadX, key::S},
                                {key::PadA, key::J},
                                {key::PadY, key::J},
                                {key::PadB, key::K},
                                {key::PadRightShoulder, key::L},
                                {key::PadStart, key::Escape}});
  };
  return d;
}

}  // namespace kes
