#pragma once
// Our own stroke letterforms for words painted into the art (judgement signs, logo,
// covers): chamfered capitals and digits on a 4 x 6 grid, drawn as round-capped strokes.
#include <string_view>
#include <vector>

#include "assets/art/raster.hpp"

namespace kes::art {

struct Segment {
  Vec a, b;
};
struct GlyphStrokes {
  std::vector<Segment> segs;
  Bounds box;  // pixels the strokes can reach, before any stroke width
};
struct TextLayout {
  std::vector<GlyphStrokes> glyphs;
};

// Width in pixels of `text` set at cap height `cap` (without the stroke's own width).
float textWidth(std::string_view text, float cap);
// Lays out `text` centred on `centre`; `slant` shifts the tops of the letters right by
// slant x cap pixels for an italic look. Unknown characters take the width of a space.
TextLayout layoutText(std::string_view text, Vec centre, float cap, float slant = 0);

float sdStrokes(Vec p, const std::vector<Segment>& segs);

// Fill the letters with strokes `weight` px wide and paint(x, y).
template <class Paint>
void fillText(Canvas& cv, const TextLayout& t, float weight, Paint paint,
              Blend mode = Blend::Over) {
  int m = static_cast<int>(weight) + 2;
  for (const GlyphStrokes& g : t.glyphs)
    fill(
        cv, {g.box.x0 - m, g.box.y0 - m, g.box.x1 + m, g.box.y1 + m},
        [&](float x, float y) {
          return sdStrokes({x, y}, g.segs) - weight * 0.5f;
        },
        paint, 1.f, mode);
}
void glowText(Canvas& cv, const TextLayout& t, float weight, Color c, float radius, float strength);

}  // namespace kes::art
