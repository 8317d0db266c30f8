// The outline's blend gives SDL's own pixels, to the bit, for every coverage and colour.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/sdl/tint_blend.hpp"

namespace kes {
namespace {

using Surface = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

Surface argb(int w, int h) {
  return {SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888), SDL_FreeSurface};
}

std::uint32_t& at(SDL_Surface& s, int x, int y) {
  return reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s.pixels) + y * s.pitch)[x];
}

// Every alpha with a spread of colours (white as a text's glyphs are, and others), over a
// destination of every alpha and colour: the rounding of each step shows.
Surface pattern(int w, int h, std::uint32_t seed) {
  Surface s = argb(w, h);
  std::uint32_t r = seed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      r = r * 1664525u + 1013904223u;
      const std::uint32_t a = static_cast<std::uint32_t>(y * w + x) % 256;
      const std::uint32_t rgb = (y % 3 == 0) ? 0xffffffu : (r >> 8) & 0xffffffu;
      at(*s, x, y) = (a << 24) | rgb;
    }
  return s;
}

TEST(BlendTinted, MatchesSdlsTintedBlendForEveryCoverage) {
  struct Case {
    Color tint;
    int x, y;  // where the source lands, partly outside the destination in some
  };
  const Case cases[] = {
      {{0, 0, 0}, 3, 2},     {{0, 0, 0}, -5, -4},      {{0, 0, 0}, 20, 30},
      {{200, 40, 90}, 0, 0}, {{254, 255, 255}, 7, -3}, {{1, 128, 255}, -2, 9},
  };
  for (const Case& c : cases) {
    Surface src = pattern(64, 24, 7);
    Surface expected = pattern(40, 40, 99);
    Surface got = pattern(40, 40, 99);
    SDL_SetSurfaceColorMod(src.get(), c.tint.r, c.tint.g, c.tint.b);
    SDL_SetSurfaceBlendMode(src.get(), SDL_BLENDMODE_BLEND);
    SDL_Rect dst{c.x, c.y, src->w, src->h};
    ASSERT_EQ(SDL_BlitSurface(src.get(), nullptr, expected.get(), &dst), 0) << SDL_GetError();
    blendTinted(*src, *got, c.x, c.y, c.tint);
    int wrong = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < got->h; ++y)
      for (int x = 0; x < got->w; ++x)
        if (at(*got, x, y) != at(*expected, x, y) && wrong++ == 0) firstX = x, firstY = y;
    EXPECT_EQ(wrong, 0) << "tint " << int(c.tint.r) << "," << int(c.tint.g) << "," << int(c.tint.b)
                        << " at " << c.x << "," << c.y << ": first at " << firstX << "," << firstY
                        << std::hex << " got " << (firstX < 0 ? 0 : at(*got, firstX, firstY))
                        << " SDL " << (firstX < 0 ? 0 : at(*expected, firstX, firstY));
  }
}

}  // namespace
}  // namespace kes
