/*
 * Turns a text and its list of offset, coloured copies into one texture, kept in a map under a key
 * built from the request. On a miss, get() lays the glyphs out at the atlas's base size, blits
 * them in white, stretches that once, and stamps the result per copy into a composite that becomes
 * the texture. endFrame() advances the counter that get() stores in lastUse and drops entries by
 * that age, so it must run once per frame. A pointer from get() leads into the map and must not be
 * kept past endFrame().
 */
#include "platform/sdl/text_cache.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "platform/sdl/tint_blend.hpp"

namespace kes {

namespace {

struct Placed {
  SDL_Rect src;
  int u, v;  // top-left at the base size, from the anchor
};

// Sizes below 1 are raised to 1. The result is null when SDL cannot create the surface, so callers
// check it.
SurfacePtr blank(int w, int h, Color tint) {
  SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, std::max(1, w), std::max(1, h), 32,
                                              SDL_PIXELFORMAT_ARGB8888));
  // Transparent, but already of the first colour, so blending at the edges does not darken.
  if (s) SDL_FillRect(s.get(), nullptr, SDL_MapRGBA(s->format, tint.r, tint.g, tint.b, 0));
  return s;
}

}  // namespace

TextCache::~TextCache() = default;

void TextCache::endFrame() {
  ++frame_;
  const std::uint64_t keep = 120;
  // Below 16 pictures the sweep runs only on every 30th frame, so an unused picture goes 121 to
  // 150 frames after its last use.
  if (pictures_.size() < 16 && frame_ % 30 != 0) return;
  for (auto it = pictures_.begin(); it != pictures_.end();) {
    // The size is tested again after each erase: with 600 entries, the first 88 or more in map
    // order go whatever their age.
    if (frame_ - it->second.lastUse > keep || pictures_.size() > 512) {
      it = pictures_.erase(it);
    } else {
      ++it;
    }
  }
}

const TextCache::Picture* TextCache::get(const GlyphAtlas& atlas, int fontId,
                                         const std::string& text, double xscale, double yscale,
                                         HAlign h, VAlign v, const std::vector<Copy>& copies) {
  // Written as !(x > 0) so that a NaN scale is refused too.
  if (copies.empty() || !atlas.ok() || !(xscale > 0) || !(yscale > 0)) return nullptr;
  std::string key;
  key.reserve(text.size() + 48 + copies.size() * 16);
  char buf[64];
  // Scales count to four decimals: 1.00001 and 1.00004 share one picture.
  std::snprintf(buf, sizeof buf, "%d|%.4f|%.4f|%d|%d|", fontId, xscale, yscale, static_cast<int>(h),
                static_cast<int>(v));
  key += buf;
  for (const Copy& c : copies) {
    std::snprintf(buf, sizeof buf, "%d,%d,%02x%02x%02x;", c.dx, c.dy, c.color.r, c.color.g,
                  c.color.b);
    key += buf;
  }
  key += text;
  auto found = pictures_.find(key);
  if (found != pictures_.end()) {
    found->second.lastUse = frame_;
    return &found->second;
  }

  // Lay the glyphs out at the base size, each line aligned on its own.
  std::vector<std::vector<char32_t>> lines(1);
  for (char32_t ch : decodeUtf8(text)) {
    if (ch == '\n')
      lines.emplace_back();
    else
      lines.back().push_back(ch);
  }
  const int lh = atlas.lineHeight();
  const int total = lh * static_cast<int>(lines.size());
  // For three lines of height 20, total is 60 and top is 0, -30 or -60.
  const int top = v == VAlign::Top ? 0 : v == VAlign::Middle ? -total / 2 : -total;
  std::vector<Placed> glyphs;
  int u0 = 0, v0 = top, u1 = 0, v1 = top + total;
  bool anyInk = false;
  for (std::size_t li = 0; li < lines.size(); ++li) {
    const int w = atlas.lineWidth(lines[li]);
    int pen = h == HAlign::Left ? 0 : h == HAlign::Center ? -w / 2 : -w;
    const int y = top + lh * static_cast<int>(li);
    char32_t prev = 0;
    for (char32_t ch : lines[li]) {
      // prev starts at 0 on each line, so no kerning reaches across a line break.
      if (prev) pen += atlas.kerning(prev, ch);
      const GlyphAtlas::Glyph& g = atlas.glyph(ch);
      if (g.src.w > 0 && ch != ' ') {
        glyphs.push_back({g.src, pen, y});
        // The first inked glyph replaces the starting zeros, so a leading space does not widen the
        // picture back to the anchor.
        if (!anyInk) u0 = pen, u1 = pen + g.src.w;
        u0 = std::min(u0, pen);
        u1 = std::max(u1, pen + g.src.w);
        v0 = std::min(v0, y);
        v1 = std::max(v1, y + g.src.h);
        anyInk = true;
      }
      pen += g.advance;
      prev = ch;
    }
  }
  Picture pic;
  pic.lastUse = frame_;
  // The empty picture is stored as well, so the same blank text is found next time without a new
  // layout.
  if (!anyInk) return &(pictures_[key] = std::move(pic));  // only spaces: nothing to draw

  // The text once, white, at the base size, then at the asked scale.
  SurfacePtr base = blank(u1 - u0, v1 - v0, kWhite);
  if (!base) return nullptr;
  for (const Placed& g : glyphs) {
    SDL_Rect src = g.src;
    SDL_Rect dst{g.u - u0, g.v - v0, g.src.w, g.src.h};
    SDL_BlitSurface(atlas.surface(), &src, base.get(), &dst);
  }
  // A width of 3 at scale 0.1 rounds to 0, hence the floor of one pixel.
  const int sw = std::max(1, static_cast<int>(std::lround((u1 - u0) * xscale)));
  const int sh = std::max(1, static_cast<int>(std::lround((v1 - v0) * yscale)));
  SurfacePtr scaled = std::move(base);
  if (sw != scaled->w || sh != scaled->h) {
    SurfacePtr stretched = blank(sw, sh, kWhite);
    // A non-zero result means the linear stretch failed; SDL_BlitScaled then does the scaling.
    if (stretched && SDL_SoftStretchLinear(scaled.get(), nullptr, stretched.get(), nullptr) != 0) {
      SDL_BlitScaled(scaled.get(), nullptr, stretched.get(), nullptr);
    }
    scaled = std::move(stretched);
    if (!scaled) return nullptr;
  }
  const int ox = static_cast<int>(std::lround(u0 * xscale));
  const int oy = static_cast<int>(std::lround(v0 * yscale));

  // Every copy into one picture, in order.
  int minX = 0, minY = 0, maxX = 0, maxY = 0;
  // Finds the box around the copies, relative to the anchor. Copies at dx -2 and 2 of a text 100
  // wide with ox 0 span -2 to 102: the picture is 104 wide and originX is 2.
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const int x = copies[i].dx + ox, y = copies[i].dy + oy;
    if (i == 0) minX = x, minY = y, maxX = x + sw, maxY = y + sh;
    minX = std::min(minX, x), minY = std::min(minY, y);
    maxX = std::max(maxX, x + sw), maxY = std::max(maxY, y + sh);
  }
  const SurfacePtr comp = blank(maxX - minX, maxY - minY, copies.front().color);
  if (!comp) return nullptr;
  for (std::size_t i = 0; i < copies.size(); ++i) {
    const Copy& c = copies[i];
    // The outline's copies, fifteen of them over the whole picture: SDL's tinting blitter made
    // a new score's picture take a long frame on a slow phone.
    const bool white = c.color.r == 255 && c.color.g == 255 && c.color.b == 255;
    // The first copy must replace the background instead of blending, and white needs no tint, so
    // both stay with SDL's blit.
    if (i > 0 && !white) {
      blendTinted(*scaled, *comp, c.dx + ox - minX, c.dy + oy - minY, c.color);
      continue;
    }
    // Colour and blend mode stay set on the surface between blits, so each copy drawn this way
    // sets both.
    SDL_SetSurfaceColorMod(scaled.get(), c.color.r, c.color.g, c.color.b);
    // The first copy lands on nothing: copied as it is, its edges stay exact.
    SDL_SetSurfaceBlendMode(scaled.get(), i == 0 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_Rect dst{c.dx + ox - minX, c.dy + oy - minY, sw, sh};
    SDL_BlitSurface(scaled.get(), nullptr, comp.get(), &dst);
  }
  pic.tex.reset(SDL_CreateTextureFromSurface(r_, comp.get()));
  pic.width = comp->w;
  pic.height = comp->h;
  pic.originX = -minX;
  pic.originY = -minY;
  if (pic.tex) SDL_SetTextureBlendMode(pic.tex.get(), SDL_BLENDMODE_BLEND);
  return &(pictures_[key] = std::move(pic));
}

}  // namespace kes
