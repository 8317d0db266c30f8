#pragma once
// Pixels of the game's sprites, drawn by recipes in code (assets/art).
#include <cstdint>
#include <vector>

#include "platform/media.hpp"
#include "platform/sprite.hpp"

namespace kes {

// The sprite's frames side by side: frame i occupies x from i * width to (i + 1) * width.
Image drawSprite(const SpriteInfo& sprite);
// One frame alone: the same pixels as that frame's columns of drawSprite's strip.
Image drawSpriteFrame(const SpriteInfo& sprite, int frame);
// The game's icon: the logo filling 90 % of a black square, SIZE pixels across, so a
// platform's own mask (a circle, a rounded square) does not cut it.
Image drawAppIcon(int size);

}  // namespace kes
