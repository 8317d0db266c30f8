#pragma once
// Sprite metadata: sizes, origins and collision boxes are data the logic reads,
// so collisions never depend on a backend. Pixels come from the art recipes.
#include <string_view>

namespace kes {

struct SpriteInfo {
  const char* name;
  int width, height;  // one frame, in pixels
  int frames;
  double originX, originY;
  // Collision box in frame pixels, right/bottom exclusive.
  int boxLeft, boxTop, boxRight, boxBottom;
};

}  // namespace kes
