/*
 * Gives the canvas its fill and its export to 8-bit strips, and supplies the heavier distance and
 * noise functions that shape and texture painters sample at pixel centres. Colour stays
 * premultiplied in the canvas until storeInto divides it out. The noise depends on its arguments
 * alone, so equal inputs repeat exactly.
 */
#include "assets/art/raster.hpp"

namespace kes::art {

void Canvas::clear(Color c) {
  for (size_t i = 0; i < px_.size(); i += 4) {
    px_[i] = c.r * c.a;
    px_[i + 1] = c.g * c.a;
    px_[i + 2] = c.b * c.a;
    px_[i + 3] = c.a;
  }
}

// img must already be allocated; frame f starts at column f * w_, so frame 2 of a 64-wide canvas
// begins at column 128.
void Canvas::storeInto(Image& img, int frame) const {
  auto to8 = [](float v) { return static_cast<std::uint8_t>(std::lround(clamp01(v) * 255.f)); };
  for (int y = 0; y < h_; ++y)
    for (int x = 0; x < w_; ++x) {
      const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
      float a = clamp01(p[3]);
      std::uint8_t* q = &img.rgba[(static_cast<size_t>(y) * img.width + frame * w_ + x) * 4];
      // Skipping empty pixels avoids dividing by zero below.
      if (a <= 0) {
        q[0] = q[1] = q[2] = q[3] = 0;
        continue;
      }
      // Added light can leave colour above alpha, so to8 clamps: 0.9 / 0.6 becomes 255.
      q[0] = to8(p[0] / a);
      q[1] = to8(p[1] / a);
      q[2] = to8(p[2] / a);
      q[3] = to8(a);
    }
}

float sdPolygon(Vec p, std::span<const Vec> v) {
  float d = dot(p - v[0], p - v[0]);
  float s = 1;
  // Needs a non-empty loop whose neighbouring points differ, as dot(e, e) divides. Each edge
  // crossing flips the sign.
  for (size_t i = 0, j = v.size() - 1; i < v.size(); j = i, ++i) {
    Vec e = v[j] - v[i], w = p - v[i];
    float h = clamp01(dot(w, e) / dot(e, e));
    Vec b = w - e * h;
    d = std::min(d, dot(b, b));
    bool c1 = p.y >= v[i].y, c2 = p.y<v[j].y, c3 = e.x * w.y> e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
  }
  return s * std::sqrt(d);
}

float sdHeart(Vec p, Vec tip, float size) {
  // Unit heart: tip at the origin, lobes reaching y ~ 1.1 (y up); mapped to pixels here.
  float k = size / 1.1f;
  float x = std::fabs(p.x - tip.x) / k, y = (tip.y - p.y) / k;
  auto dot2 = [](float a, float b) { return a * a + b * b; };
  float d;
  if (y + x > 1)
    d = std::sqrt(dot2(x - 0.25f, y - 0.75f)) - std::sqrt(2.f) / 4;
  else {
    float m = 0.5f * std::max(x + y, 0.f);
    d = std::sqrt(std::min(dot2(x, y - 1), dot2(x - m, y - m))) * (x - y > 0 ? 1.f : -1.f);
  }
  return d * k;
}

float hash2(int x, int y, int seed) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u +
                    static_cast<std::uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly, so both 0 and 1 can occur.
  return (h & 0xFFFFFF) / static_cast<float>(0xFFFFFF);
}

float valueNoise(float x, float y, float cell, int seed) {
  float fx = x / cell, fy = y / cell;
  int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
  float tx = fx - ix, ty = fy - iy;
  tx = tx * tx * (3 - 2 * tx);
  ty = ty * ty * (3 - 2 * ty);
  float a = hash2(ix, iy, seed), b = hash2(ix + 1, iy, seed);
  float c = hash2(ix, iy + 1, seed), d = hash2(ix + 1, iy + 1, seed);
  return a + (b - a) * tx + (c - a) * ty + (a - b - c + d) * tx * ty;
}

}  // namespace kes::art
