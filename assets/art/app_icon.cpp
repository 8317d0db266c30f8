#include <algorithm>
#include <cmath>

#include "assets/art.hpp"
#include "assets/sprites.hpp"

namespace kes {

// Each icon pixel averages the logo pixels under it (premultiplied, so the logo's soft edges
// fade into the black and not into a fringe of the transparent pixels' colour).
Image drawAppIcon(int size) {
  Image icon;
  if (size <= 0) return icon;
  icon.width = icon.height = size;
  icon.rgba.assign(static_cast<std::size_t>(size) * size * 4, 0);
  for (std::size_t i = 3; i < icon.rgba.size(); i += 4) icon.rgba[i] = 255;

  const Image logo = drawSpriteFrame(spr::logo, 0);
  if (logo.width <= 0 || logo.height <= 0) return icon;
  const double scale = 0.9 * size / std::max(logo.width, logo.height);
  const double left = (size - logo.width * scale) / 2, top = (size - logo.height * scale) / 2;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // The logo's pixels under this icon pixel, as a half-open range on each axis.
      const int x0 = std::max(0, static_cast<int>(std::floor((x - left) / scale)));
      const int x1 = std::min(logo.width, static_cast<int>(std::ceil((x + 1 - left) / scale)));
      const int y0 = std::max(0, static_cast<int>(std::floor((y - top) / scale)));
      const int y1 = std::min(logo.height, static_cast<int>(std::ceil((y + 1 - top) / scale)));
      if (x0 >= x1 || y0 >= y1) continue;
      double r = 0, g = 0, b = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const std::uint8_t* p = &logo.rgba[(static_cast<std::size_t>(sy) * logo.width + sx) * 4];
          const double a = p[3] / 255.0;
          r += p[0] * a;
          g += p[1] * a;
          b += p[2] * a;
        }
      const double n = static_cast<double>(x1 - x0) * (y1 - y0);
      std::uint8_t* q = &icon.rgba[(static_cast<std::size_t>(y) * size + x) * 4];
      q[0] = static_cast<std::uint8_t>(std::lround(r / n));
      q[1] = static_cast<std::uint8_t>(std::lround(g / n));
      q[2] = static_cast<std::uint8_t>(std::lround(b / n));
    }
  return icon;
}

}  // namespace kes
