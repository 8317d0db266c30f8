/*
 * Supplies sprites through a lambda that passes each SpriteInfo to drawSprite().
 */
#include "platform/sdl/renderer.hpp"

namespace kes {

SpriteSource gameSpriteSource() {
  return [](const SpriteInfo& s) { return drawSprite(s); };
}

}  // namespace kes
