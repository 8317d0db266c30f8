/*
 * Paints sprites and words onto an RGBA picture held in memory. For each screen pixel a sprite may
 * cover, draw works back to a position in the sprite's frame, blends the four nearest texels and
 * lays the result over what is there; text paints its words on a canvas of its own and blends that
 * in. Both change only the colour bytes, so the picture stays opaque, and later calls cover
 * earlier ones.
 */
#include "tools/art/compose.hpp"

#include <algorithm>
#include <cmath>

#include "assets/art/glyphs.hpp"

namespace kes::arttool {

// Every byte starts at 255, which is opaque white until fill or a sprite covers it.
Screen::Screen(int w, int h) {
  img_.width = w;
  img_.height = h;
  img_.rgba.assign(static_cast<size_t>(w) * h * 4, 255);
}

void Screen::fill(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  for (size_t i = 0; i < img_.rgba.size(); i += 4) {
    img_.rgba[i] = r;
    img_.rgba[i + 1] = g;
    img_.rgba[i + 2] = b;
    img_.rgba[i + 3] = 255;
  }
}

void Screen::draw(const SpriteInfo& s, const Image& strip, int frame, double x, double y, double sx,
                  double sy, Tint tint, double alpha) {
  // The mapping back to the sprite divides by both scales.
  if (sx == 0 || sy == 0) return;
  // Screen extent of the frame.
  double xa = x - s.originX * sx, xb = x + (s.width - s.originX) * sx;
  double ya = y - s.originY * sy, yb = y + (s.height - s.originY) * sy;
  // A negative scale swaps the two edges, hence the min and max. Clamping to the picture keeps the
  // loops inside its buffer.
  int x0 = std::max(0, static_cast<int>(std::floor(std::min(xa, xb))));
  int x1 = std::min(img_.width, static_cast<int>(std::ceil(std::max(xa, xb))));
  int y0 = std::max(0, static_cast<int>(std::floor(std::min(ya, yb))));
  int y1 = std::min(img_.height, static_cast<int>(std::ceil(std::max(ya, yb))));
  // Frames lie side by side in the strip, so u is clamped to the frame before its offset is added;
  // otherwise the edge would blend with the neighbouring frame. The frame number is used as given
  // and must exist in the strip.
  auto texel = [&](int u, int v, int c) -> float {
    u = std::clamp(u, 0, s.width - 1);
    v = std::clamp(v, 0, s.height - 1);
    return strip.rgba[(static_cast<size_t>(v) * strip.width + frame * s.width + u) * 4 + c] / 255.f;
  };
  for (int py = y0; py < y1; ++py)
    for (int px = x0; px < x1; ++px) {
      // Works from pixel centres, with whole numbers meaning texel centres. At scale 2 with x and
      // origin 0, pixel 0 gives u = -0.25 and pixel 1 gives 0.25.
      double u = (px + 0.5 - x) / sx + s.originX - 0.5, v = (py + 0.5 - y) / sy + s.originY - 0.5;
      if (u < -0.5 || v < -0.5 || u > s.width - 0.5 || v > s.height - 0.5) continue;
      int iu = static_cast<int>(std::floor(u)), iv = static_cast<int>(std::floor(v));
      float fu = static_cast<float>(u - iu), fv = static_cast<float>(v - iv);
      float pm[4] = {0, 0, 0, 0};  // premultiplied bilinear sample
      for (int k = 0; k < 4; ++k) {
        int du = k & 1, dv = k >> 1;
        float w = (du ? fu : 1 - fu) * (dv ? fv : 1 - fv);
        // Weighting colour by opacity keeps the hidden colour of transparent texels from tinting
        // the edges.
        float a = texel(iu + du, iv + dv, 3) * w;
        for (int c = 0; c < 3; ++c) pm[c] += texel(iu + du, iv + dv, c) * a;
        pm[3] += a;
      }
      float a = pm[3] * static_cast<float>(alpha);
      // This also keeps the division by pm[3] below away from zero.
      if (a <= 0) continue;
      const float t[3] = {tint.r, tint.g, tint.b};
      std::uint8_t* d = &img_.rgba[(static_cast<size_t>(py) * img_.width + px) * 4];
      for (int c = 0; c < 3; ++c) {
        float src = pm[c] / pm[3] * t[c];
        d[c] = static_cast<std::uint8_t>(
            std::lround(std::clamp(src * a + d[c] / 255.f * (1 - a), 0.f, 1.f) * 255));
      }
    }
}

void Screen::text(std::string_view s, double cx, double cy, double cap, Tint colour) {
  // Painted on a small canvas around the words, then laid over the screen.
  float w = static_cast<float>(cap) * 0.16f;
  int bw = static_cast<int>(art::textWidth(s, static_cast<float>(cap)) + cap) + 16,
      bh = static_cast<int>(cap * 2) + 16;
  // The canvas sits on whole pixels, while the fraction of the centre goes into the layout: cx
  // 360.5 with bw 100 gives ox 310 and a local centre of 50.5.
  int ox = static_cast<int>(std::floor(cx)) - bw / 2,
      oy = static_cast<int>(std::floor(cy)) - bh / 2;
  art::Canvas cv(bw, bh);
  art::TextLayout t = art::layoutText(s, {static_cast<float>(cx - ox), static_cast<float>(cy - oy)},
                                      static_cast<float>(cap), 0.1f);
  // The wider black pass has to come first, so that the coloured one leaves it showing as a rim.
  art::fillText(cv, t, w + 5, [](float, float) { return art::Color{0, 0, 0, 1}; });
  art::fillText(cv, t, w, [&](float, float) {
    return art::Color{colour.r, colour.g, colour.b, 1};
  });
  Image layer{bw, bh, std::vector<std::uint8_t>(static_cast<size_t>(bw) * bh * 4)};
  cv.storeInto(layer, 0);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      int sx = ox + x, sy = oy + y;
      if (sx < 0 || sy < 0 || sx >= img_.width || sy >= img_.height) continue;
      const std::uint8_t* l = &layer.rgba[(static_cast<size_t>(y) * bw + x) * 4];
      std::uint8_t* d = &img_.rgba[(static_cast<size_t>(sy) * img_.width + sx) * 4];
      float a = l[3] / 255.f;
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>(std::lround(l[c] * a + d[c] * (1 - a)));
    }
}

Tint tintOf(int r, int g, int b) { return {r / 255.f, g / 255.f, b / 255.f}; }

}  // namespace kes::arttool
