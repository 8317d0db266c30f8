/*
 * Hands a renderer the drawn art as two callbacks, whole sprite or single frame.
 */
#include "assets/art.hpp"
#include "game/scenes.hpp"

namespace kes {

SpriteSource gameSpriteSource() {
  return [](const SpriteInfo& s) { return drawSprite(s); };
}

SpriteFrameSource gameSpriteFrameSource() {
  return [](const SpriteInfo& s, int frame) { return drawSpriteFrame(s, frame); };
}

}  // namespace kes
