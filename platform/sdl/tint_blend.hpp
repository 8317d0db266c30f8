#pragma once
// An outlined text's ring of copies, blended into its picture faster than SDL's general
// blitter does it, to the same pixels.
#include <SDL.h>

#include "platform/draw.hpp"

namespace kes {

// Blends `src` tinted by `tint` onto `dst` (both ARGB8888) with its top-left at (x, y), clipped
// to `dst`: the pixels SDL_BlitSurface makes with SDL_SetSurfaceColorMod(tint) and
// SDL_BLENDMODE_BLEND, to the bit, for a tint other than white (a white tint takes SDL's own
// faster path, whose rounding differs). Pixels with no coverage are skipped: they change
// nothing, and they are most of a text's picture.
void blendTinted(const SDL_Surface& src, SDL_Surface& dst, int x, int y, Color tint);

}  // namespace kes
