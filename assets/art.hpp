#pragma once
// Pixels of the game's sprites, drawn by recipes in code (assets/art).
#include <cstdint>
#include <vector>

#include "platform/sprite.hpp"

namespace kes {

// Straight (non-premultiplied) RGBA, 8 bits per channel, row-major, top row first.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
};

// The sprite's frames side by side: frame i occupies x from i * width to (i + 1) * width.
Image drawSprite(const SpriteInfo& sprite);

}  // namespace kes
