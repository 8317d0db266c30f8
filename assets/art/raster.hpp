#pragma once
// A small raster toolkit for the art recipes: a float canvas, shapes given as signed
// distance functions (negative inside, in pixels) filled with analytic edge coverage,
// gradients, soft glows and a deterministic noise. Everything is plain arithmetic on
// pixel centres, so the same build always paints the same bytes.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "assets/art.hpp"

namespace kes::art {

struct Vec {
  float x = 0, y = 0;
};
inline Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
inline Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
inline Vec operator*(Vec a, float s) { return {a.x * s, a.y * s}; }
inline float dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y; }
inline float length(Vec a) { return std::sqrt(dot(a, a)); }

// Straight colour, components 0..1.
struct Color {
  float r = 0, g = 0, b = 0, a = 1;
};
inline Color rgb(int r, int g, int b, float a = 1) { return {r / 255.f, g / 255.f, b / 255.f, a}; }
inline Color withAlpha(Color c, float a) { return {c.r, c.g, c.b, a}; }
inline Color mix(Color a, Color b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
          a.a + (b.a - a.a) * t};
}

inline float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }
inline float smoothstep(float e0, float e1, float v) {
  float t = clamp01((v - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

enum class Blend { Over, Add };

// Premultiplied float RGBA; pixel (x, y) covers [x, x+1) x [y, y+1).
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h * 4, 0.f) {}
  int width() const { return w_; }
  int height() const { return h_; }

  // Paint colour c over pixel (x, y) with coverage k (0..1).
  void put(int x, int y, Color c, float k, Blend mode = Blend::Over) {
    float a = c.a * k;
    if (a <= 0) return;
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    if (mode == Blend::Over) {
      float inv = 1 - a;
      p[0] = c.r * a + p[0] * inv;
      p[1] = c.g * a + p[1] * inv;
      p[2] = c.b * a + p[2] * inv;
      p[3] = a + p[3] * inv;
    } else {
      // Light adds colour; on a clear pixel it also brings its own opacity.
      p[0] += c.r * a;
      p[1] += c.g * a;
      p[2] += c.b * a;
      p[3] = std::min(1.f, p[3] + a * std::max({c.r, c.g, c.b}));
    }
  }
  void clear(Color c);
  // Multiply every pixel's opacity (and premultiplied colour) by f(x, y).
  template <class F>
  void fade(F f) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        float k = f(x + 0.5f, y + 0.5f);
        float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
        for (int i = 0; i < 4; ++i) p[i] *= k;
      }
  }
  // Copy into frame `frame` of a strip image, converting to straight RGBA8.
  void storeInto(Image& img, int frame) const;

 private:
  int w_, h_;
  std::vector<float> px_;
};

struct Bounds {
  int x0, y0, x1, y1;  // pixel range, right/bottom exclusive
};
inline Bounds around(Vec c, float rx, float ry) {
  return {static_cast<int>(std::floor(c.x - rx)), static_cast<int>(std::floor(c.y - ry)),
          static_cast<int>(std::ceil(c.x + rx)) + 1, static_cast<int>(std::ceil(c.y + ry)) + 1};
}

// Fill the inside of sdf with paint(x, y) -> Color; the edge is antialiased over `soft` px.
template <class Sdf, class Paint>
void fill(Canvas& cv, Bounds b, Sdf sdf, Paint paint, float soft = 1.f, Blend mode = Blend::Over) {
  int x0 = std::max(0, b.x0), y0 = std::max(0, b.y0);
  int x1 = std::min(cv.width(), b.x1), y1 = std::min(cv.height(), b.y1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float px = x + 0.5f, py = y + 0.5f;
      float d = sdf(px, py);
      float k = clamp01(0.5f - d / soft);
      if (k > 0) cv.put(x, y, paint(px, py), k, mode);
    }
}
template <class Sdf>
void fillSolid(Canvas& cv, Bounds b, Sdf sdf, Color c, float soft = 1.f, Blend mode = Blend::Over) {
  fill(
      cv, b, sdf, [c](float, float) { return c; }, soft, mode);
}
// A soft halo outside (and full light inside) the shape, falling off over `radius` px.
template <class Sdf>
void glow(Canvas& cv, Bounds b, Sdf sdf, Color c, float radius, float strength,
          Blend mode = Blend::Add) {
  int x0 = std::max(0, b.x0), y0 = std::max(0, b.y0);
  int x1 = std::min(cv.width(), b.x1), y1 = std::min(cv.height(), b.y1);
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      float d = std::max(0.f, sdf(x + 0.5f, y + 0.5f));
      float t = d / radius;
      if (t >= 4) continue;
      cv.put(x, y, c, strength / (1 + t * t * 3) * (1 - t / 4), mode);
    }
}
inline Bounds whole(const Canvas& cv) { return {0, 0, cv.width(), cv.height()}; }

// Signed distances, negative inside.
inline float sdCircle(Vec p, Vec c, float r) { return length(p - c) - r; }
inline float sdBox(Vec p, Vec c, Vec half, float radius = 0) {
  float qx = std::fabs(p.x - c.x) - half.x + radius, qy = std::fabs(p.y - c.y) - half.y + radius;
  float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - radius;
}
// Distance to the segment a-b (a capsule when a radius is subtracted).
inline float sdSegment(Vec p, Vec a, Vec b) {
  Vec pa = p - a, ba = b - a;
  float dd = dot(ba, ba);
  float h = dd > 0 ? clamp01(dot(pa, ba) / dd) : 0.f;
  return length(pa - ba * h);
}
float sdPolygon(Vec p, std::span<const Vec> v);
// Heart with its tip at `tip`, pointing down, `size` px tall.
float sdHeart(Vec p, Vec tip, float size);

// Deterministic hash noise in 0..1.
float hash2(int x, int y, int seed);
// Smooth value noise in 0..1 at a point; cells are `cell` px wide.
float valueNoise(float x, float y, float cell, int seed);

}  // namespace kes::art
