// The chart recorder scene: the recorder over its backdrop, the level's track played once.
#include "charts/recorder/creador.hpp"

#include "charts/recorder/obj_creador_lvl.hpp"
#include "platform/game.hpp"
#include "state/kestrune.hpp"
#include "state/scene_names.hpp"

namespace kes {

SceneDef creadorScene() {
  SceneDef d;
  d.name = scenes::kRecorder;
  d.place<obj_creador_lvl>(0, 0, [](obj_creador_lvl& r) { G(r).nivel = 1; });
  d.creationCode = [](Game& game) {
    game.audio().stopAll();
    game.audio().play(G(game).menu_song, 0, false);
    game.setTargetFps(60);
  };
  return d;
}

}  // namespace kes
