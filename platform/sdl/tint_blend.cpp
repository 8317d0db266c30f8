/*
 * Draws a tinted copy of one 32-bit picture over another in integer arithmetic, clipping first and
 * then tinting, premultiplying and adding pixel by pixel; it needs no state between calls.
 */
#include "platform/sdl/tint_blend.hpp"

#include <algorithm>
#include <cstdint>

namespace kes {

void blendTinted(const SDL_Surface& src, SDL_Surface& dst, int x, int y, Color tint) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  const int x1 = std::min(dst.w, x + src.w), y1 = std::min(dst.h, y + src.h);
  const std::uint32_t tr = tint.r, tg = tint.g, tb = tint.b;
  for (int row = y0; row < y1; ++row) {
    // Pitch counts bytes, hence the byte pointers. With y = -3 the first row drawn is 0, which
    // reads source row 3.
    const auto* s =
        reinterpret_cast<const std::uint32_t*>(static_cast<const std::uint8_t*>(src.pixels) +
                                               static_cast<std::ptrdiff_t>(row - y) * src.pitch);
    auto* d = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(dst.pixels) +
                                               static_cast<std::ptrdiff_t>(row) * dst.pitch);
    for (int col = x0; col < x1; ++col) {
      const std::uint32_t sp = s[col - x];
      const std::uint32_t a = sp >> 24;
      if (a == 0) continue;
      // SDL's order: tint, then premultiply by coverage, then "over".
      std::uint32_t sr = ((sp >> 16) & 0xff) * tr / 255, sg = ((sp >> 8) & 0xff) * tg / 255,
                    sb = (sp & 0xff) * tb / 255;
      if (a < 255) {
        sr = sr * a / 255;
        sg = sg * a / 255;
        sb = sb * a / 255;
      }
      // Each sum fits its byte: the premultiplied colour is at most a, the kept part at most 255 -
      // a. Source 255, tint 128, a 128 over 200 gives 64 + 99 = 163.
      const std::uint32_t dp = d[col], keep = 255 - a;
      const std::uint32_t dr = sr + keep * ((dp >> 16) & 0xff) / 255;
      const std::uint32_t dg = sg + keep * ((dp >> 8) & 0xff) / 255;
      const std::uint32_t db = sb + keep * (dp & 0xff) / 255;
      const std::uint32_t da = a + keep * (dp >> 24) / 255;
      d[col] = (da << 24) | (dr << 16) | (dg << 8) | db;
    }
  }
}

}  // namespace kes
