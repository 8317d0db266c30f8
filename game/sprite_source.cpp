#include "assets/art.hpp"
#include "game/scenes.hpp"

namespace kes {

SpriteSource gameSpriteSource() {
  return [](const SpriteInfo& s) { return drawSprite(s); };
}

}  // namespace kes
