/*
 * Paints the layered glass plate and works out distances to arcs and ellipses. plate() stacks
 * halo, body, sheen and two rims in that order, all derived from one rounded-box distance. sdArc()
 * and sdEllipse() keep no state and only tell how far a point is from the shape.
 */
#include "assets/art/style.hpp"

#include <numbers>

namespace kes::art {

void plate(Canvas& cv, Vec c, Vec half, float radius, float haloRadius, Color rimA, Color rimB,
           bool turned) {
  // `up` flips the body gradient, the sheen and the rim gradient together.
  const float up = turned ? -1.f : 1.f;
  auto body = [=](float x, float y) { return sdBox({x, y}, c, half, radius); };
  Bounds b = around(c, half.x + haloRadius * 4, half.y + haloRadius * 4);
  float diag = half.x + half.y;
  auto rimAt = [=](float x, float y) {
    return mix(rimA, rimB, clamp01(up * ((x - c.x) + (y - c.y)) / (2 * diag) + 0.5f));
  };
  glow(cv, b, body, mix(rimA, rimB, 0.5f), haloRadius, 0.45f, Blend::Over);
  fill(cv, b, body, [=](float, float y) {
    return mix(kPlateTop, kPlateBottom, clamp01((up * (y - c.y) + half.y) / (2 * half.y)));
  });
  // Soft sheen on the upper half of the glass.
  fill(
      cv, b,
      [=](float x, float y) {
        return std::max(body(x, y) + 3, sdBox({x, y}, {c.x, c.y - up * half.y * 0.5f},
                                              {half.x, half.y * 0.5f}, radius));
      },
      [](float, float) { return rgb(255, 255, 255, 0.06f); }, 2.f);
  fill(
      cv, b, [=](float x, float y) { return std::fabs(body(x, y) + 2.f) - 1.6f; }, rimAt);
  fill(
      cv, b, [=](float x, float y) { return std::fabs(body(x, y) + 2.f) - 0.6f; },
      [=](float x, float y) { return withAlpha(mix(rimAt(x, y), kWhite, 0.6f), 0.8f); });
}

float sdArc(Vec p, Vec c, float r, float a0, float a1) {
  Vec d = p - c;
  float a = std::atan2(d.y, d.x);
  const float tau = 2 * std::numbers::pi_v<float>;
  while (a < a0) a += tau;
  while (a > a0 + tau) a -= tau;
  // The loops above bring `a` into the turn that starts at a0, so one comparison tells if the
  // point faces the arc; otherwise the nearer end point counts.
  if (a <= a1) return std::fabs(length(d) - r);
  Vec e0{c.x + r * std::cos(a0), c.y + r * std::sin(a0)};
  Vec e1{c.x + r * std::cos(a1), c.y + r * std::sin(a1)};
  return std::min(length(p - e0), length(p - e1));
}

float sdEllipse(Vec p, Vec c, float rx, float ry) {
  Vec q{(p.x - c.x) / rx, (p.y - c.y) / ry};
  float l = length(q);
  // At the centre the gradient has no direction, so the smaller half axis is returned as the
  // depth.
  if (l < 1e-6f) return -std::min(rx, ry);
  // First-order correction: divide by the gradient's length.
  Vec g{q.x / (l * rx), q.y / (l * ry)};
  return (l - 1) / std::max(1e-6f, length(g));
}

}  // namespace kes::art
