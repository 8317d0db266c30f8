/*
 * Paints the backdrop for a level: a tinted vertical gradient, a level colour, and one of ten
 * patterns chosen by paintMotif. Each painter takes the canvas, the tint, a strength k that mainly
 * scales opacity, and a scale s that keeps proportions equal at any canvas width. They mix
 * whole-canvas formulas with distance-function shapes, usually a glow first and then a crisp fill
 * on top. Scatter comes from hash2 with fixed numbers, so a picture repeats exactly. The canvas is
 * the only thing they change, which makes the order of calls the order of layers.
 */
#include "assets/art/scene_motifs.hpp"

#include <array>
#include <numbers>

#include "assets/art/style.hpp"

namespace kes::art {
namespace {
constexpr float kPi = std::numbers::pi_v<float>;

float fract(float v) { return v - std::floor(v); }

// Diagonal seams come from rotating the plane by 45 degrees: u and v each grow by 1 per cell, and
// their fractions say where a pixel sits between two seams.
void quilt(Canvas& cv, Color col, float k, float s) {
  const float cell = 48 * s;
  paintAll(cv, [&](float x, float y) {
    float u = (x + y) / cell, v = (x - y) / cell;
    // One step of u spans cell / 1.414 pixels at right angles to the seam, so du runs from 0
    // midway to about 0.354 * cell on the seam. With s = 1 that is 17 pixels, which is why the
    // stitch test subtracts cell * 0.354.
    float du = std::fabs(fract(u) - 0.5f) * cell / 1.414f,
          dv = std::fabs(fract(v) - 0.5f) * cell / 1.414f;
    // Dashes are measured along x: 4.5 of every 8 units are thread and the rest is gap.
    float along = std::fmod(std::fabs(x) + 1000, 8 * s);
    float stitch = along < 4.5f * s ? std::max(lineCover(du - cell * 0.354f, 1.6f * s),
                                               lineCover(dv - cell * 0.354f, 1.6f * s))
                                    : 0;
    // Puffed cushions: lighter towards each cell's middle.
    float puff = (1 - std::min(du, dv) / (cell * 0.354f));
    Color c = mix(col, kWhite, 0.3f);
    return withAlpha(c, k * (0.45f * stitch + 0.10f * (1 - puff)));
  });
  // Big sewing buttons with their thread, as on a stitched cloth dummy.
  const std::array<Vec, 3> spots{{{0.3f, 0.22f}, {0.78f, 0.5f}, {0.22f, 0.8f}}};
  for (size_t i = 0; i < spots.size(); ++i) {
    Vec c{cv.width() * spots[i].x, cv.height() * spots[i].y};
    // The middle button is the largest, and canvases that are not taller than wide get all three
    // enlarged by 1.4.
    float r = (i == 1 ? 44.f : 34.f) * s * (cv.height() > cv.width() ? 1.f : 1.4f);
    auto button = [&](float x, float y) {
      Vec p{x, y};
      // A max of one circle and the negative of a smaller one leaves a rim from 0.8r to r. The min
      // calls below then join four hole outlines and two crossed threads into the same shape, so a
      // single glow and fill cover everything.
      float d = std::max(sdCircle(p, c, r), -sdCircle(p, c, r * 0.8f));
      for (Vec o : {Vec{-1, -1}, Vec{1, -1}, Vec{-1, 1}, Vec{1, 1}})
        d = std::min(d, std::fabs(sdCircle(p, c + o * (r * 0.25f), r * 0.12f)) - 1.2f * s);
      d = std::min(
          d, sdSegment(p, c + Vec{-1, -1} * (r * 0.25f), c + Vec{1, 1} * (r * 0.25f)) - 1.5f * s);
      d = std::min(
          d, sdSegment(p, c + Vec{1, -1} * (r * 0.25f), c + Vec{-1, 1} * (r * 0.25f)) - 1.5f * s);
      return d;
    };
    // The glow ends four radii out, at 20 * s, and the dashed ring sits at r + 10 * s, so a margin
    // of 24 * s holds both without a cut edge.
    Bounds b = around(c, r + 24 * s, r + 24 * s);
    glow(cv, b, button, col, 5 * s, 0.25f * k);
    fillSolid(cv, b, button, withAlpha(mix(col, kWhite, 0.35f), 0.55f * k));
    fillSolid(
        cv, b,
        [&](float x, float y) {
          // Turns the angle into arc length at radius r and repeats it every 9 * s, leaving dashes
          // 5 * s long. Adding 1000 keeps the fmod argument positive for the negative half of
          // atan2; otherwise the pattern would break there. The max with ring keeps just the part
          // on the thin circle.
          float ring = std::fabs(sdCircle({x, y}, c, r + 10 * s)) - 1 * s;
          float dash =
              std::fabs(std::fmod(std::atan2(y - c.y, x - c.x) * r + 1000.f, 9 * s) - 4.5f * s) -
              2.5f * s;
          return std::max(ring, dash);
        },
        withAlpha(mix(col, kWhite, 0.3f), 0.5f * k));
  }
  // Five loose soft lights. The core is a fifth of r and the falloff half of r, so they read as
  // blur and not as discs.
  for (int i = 0; i < 5; ++i) {
    Vec p{cv.width() * (0.2f + 0.6f * hash2(i, 1, 11)),
          cv.height() * (0.15f + 0.7f * hash2(i, 2, 11))};
    float r = (40 + 50 * hash2(i, 3, 11)) * s;
    glow(
        cv, whole(cv),
        [&](float x, float y) {
          return sdCircle({x, y}, p, r * 0.2f);
        },
        mix(col, kWhite, 0.2f), r * 0.5f, 0.25f * k);
  }
}

// Each hub is a polar pattern: the angle is cut into 15-degree sectors for the spokes, and the
// distance from the hub is cut into rings 30 * s apart.
void web(Canvas& cv, Color col, float k, float s) {
  const float w = static_cast<float>(cv.width());
  for (Vec a : {Vec{0, 0}, Vec{w, cv.height() * 0.42f}}) {
    float reach = 300 * s;
    paintAll(cv, [&](float x, float y) {
      Vec d{x - a.x, y - a.y};
      float r = length(d), th = std::atan2(d.y, d.x);
      // The fade further down reaches zero at this same radius, so leaving early shows no edge.
      if (r > reach * 1.2f) return Color{0, 0, 0, 0};
      const float step = kPi / 12;
      float ts = fract(th / step);
      float off = (ts - 0.5f) * step;
      // The sine turns the angle to the nearest spoke into a distance in pixels, which keeps the
      // thread equally thick near the hub and far from it.
      float spoke = r * std::sin(std::min(ts, 1 - ts) * step);
      // Rings run straight from spoke to spoke, sagging a little towards the hub.
      float chord = r * std::cos(off) / std::cos(step / 2);
      float ring = 30 * s;
      // The factor is 1 on a spoke and 1.05 midway. A larger value reaches the next ring sooner,
      // which pulls the thread inwards by about 5 percent.
      float sag = 1 + 0.05f * (1 - std::fabs(off) / (step / 2));
      float rr = std::fabs(fract(chord * sag / ring) - 0.5f) * ring;
      float c = std::max(lineCover(spoke, 1.4f * s), lineCover(rr - ring * 0.5f, 1.2f * s));
      float fadeOut = 1 - smoothstep(reach * 0.6f, reach * 1.2f, r);
      return withAlpha(mix(col, kWhite, 0.35f), k * 0.6f * c * fadeOut);
    });
  }
  // A few threads with small spiders hanging from them.
  for (int i = 0; i < 4; ++i) {
    // Threads hang at 25, 42, 59 and 76 percent of the width and reach 12 to 37 percent of the
    // height.
    float x = w * (0.25f + 0.17f * i), len = cv.height() * (0.12f + 0.25f * hash2(i, 5, 3));
    Vec top{x, 0}, end{x, len};
    fillSolid(
        cv, whole(cv),
        [&](float px, float py) {
          return sdSegment({px, py}, top, end) - 0.6f * s;
        },
        withAlpha(mix(col, kWhite, 0.4f), 0.5f * k));
    auto spider = [&](float px, float py) {
      Vec p{px, py};
      float d = sdCircle(p, end + Vec{0, 6 * s}, 5 * s);
      // Four leg pairs, mirrored by side. The factor l - 1.5 tilts the upper pairs up and the
      // lower pairs down, from -6 * s to 6 * s at the foot.
      for (int l = 0; l < 4; ++l) {
        float yy = end.y + (2 + l * 3.f) * s;
        for (float side : {-1.f, 1.f})
          d = std::min(
              d, sdSegment(p, {x, yy}, {x + side * 11 * s, yy + (l - 1.5f) * 4 * s}) - 0.7f * s);
      }
      return d;
    };
    // Strength saturates early: from k = 0.625 on, the spider already has its full 0.9 opacity.
    fillSolid(cv, around(end, 16 * s, 26 * s), spider,
              withAlpha(mix(col, kInk, 0.3f), 0.9f * std::min(1.f, k * 1.6f)));
  }
}

// Hand angles are radians from the positive x axis, and y points down, so they grow clockwise from
// three o'clock. The two hands are set independently and show no consistent time.
void clocks(Canvas& cv, Color col, float k, float s) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  struct Dial {
    Vec c;
    float r, hour, minute;
  };
  std::array<Dial, 3> dials{{{{w * 0.5f, h * 0.33f}, 130 * s, 1.3f, 4.4f},
                             {{w * 0.12f, h * 0.78f}, 70 * s, 2.2f, 0.4f},
                             {{w * 0.9f, h * 0.68f}, 55 * s, 5.0f, 3.1f}}};
  // The twelve directions are worked out once, because the face function uses them all for each
  // pixel it is asked about.
  std::array<Vec, 12> dir;
  for (int i = 0; i < 12; ++i)
    dir[static_cast<size_t>(i)] = {std::cos(i * kPi / 6), std::sin(i * kPi / 6)};
  for (const Dial& d : dials) {
    const Vec hourEnd = d.c + Vec{std::cos(d.hour), std::sin(d.hour)} * (d.r * 0.45f);
    const Vec minuteEnd = d.c + Vec{std::cos(d.minute), std::sin(d.minute)} * (d.r * 0.68f);
    auto face = [&](float x, float y) {
      Vec p{x, y};
      float v = std::fabs(sdCircle(p, d.c, d.r)) - 2 * s;
      v = std::min(v, std::fabs(sdCircle(p, d.c, d.r * 0.86f)) - 0.8f * s);
      // Every third tick is a main one: it starts further in, at 0.7r and not 0.78r, and is twice
      // as thick.
      for (int i = 0; i < 12; ++i) {
        Vec u = dir[static_cast<size_t>(i)];
        v = std::min(
            v, sdSegment(p, d.c + u * (d.r * (i % 3 ? 0.78f : 0.7f)), d.c + u * (d.r * 0.84f)) -
                   (i % 3 ? 1.f : 2.f) * s);
      }
      v = std::min(v, sdSegment(p, d.c, hourEnd) - 3 * s);
      v = std::min(v, sdSegment(p, d.c, minuteEnd) - 1.8f * s);
      return v;
    };
    // The glow reaches 16 * s beyond a rim whose half thickness is 2 * s, so 18 * s in total fits
    // the margin of 20 * s.
    Bounds b = around(d.c, d.r + 20 * s, d.r + 20 * s);
    glow(cv, b, face, col, 4 * s, 0.25f * k);
    fillSolid(cv, b, face, withAlpha(mix(col, kWhite, 0.3f), 0.7f * k));
  }
  // Time streaks sweeping round the big dial.
  paintAll(cv, [&](float x, float y) {
    Vec dd{x - dials[0].c.x, y - dials[0].c.y};
    float r = length(dd), a = std::atan2(dd.y, dd.x);
    float band = std::fabs(fract(r / (22 * s)) - 0.5f) * 22 * s;
    // Three sweeps per turn, each brightening and then stopping sharply. The radius term winds
    // them into spirals. The jump of atan2 at the left side changes the argument by exactly 3, a
    // whole number, so fract shows no seam there.
    float arc = smoothstep(0.3f, 1.f, fract(a / (2 * kPi) * 3 + r * 0.004f / s));
    // Keeps the streaks clear of the dial itself: they fade in between 1.05r and 1.2r and are gone
    // by 2.6r.
    float far = smoothstep(dials[0].r * 1.05f, dials[0].r * 1.2f, r) *
                (1 - smoothstep(dials[0].r * 1.6f, dials[0].r * 2.6f, r));
    return withAlpha(col, k * 0.35f * lineCover(band, 1.2f * s) * arc * far);
  });
}

// The canvas becomes a grid of square blocks. One hash per column sets how high its pile reaches,
// and one per cell decides gaps, stray lights and brightness.
void pixels(Canvas& cv, Color col, float k, float s) {
  const float cell = 20 * s, h = static_cast<float>(cv.height());
  paintAll(cv, [&](float x, float y) {
    int ix = static_cast<int>(x / cell), iy = static_cast<int>(y / cell);
    float fx = fract(x / cell), fy = fract(y / cell);
    float rise = 1 - y / h;  // blocks thicken towards the bottom
    float n = hash2(ix, iy, 4);
    // Piles reach a quarter to three quarters of the height. The test n > 0.25 then leaves roughly
    // one cell in four empty, and n > 0.985 lights about one cell in 66 above the piles.
    float colHeight = 0.25f + 0.5f * hash2(ix, 0, 9);
    bool stacked = rise < colHeight && n > 0.25f;
    bool star = n > 0.985f;
    if (!stacked && !star) return Color{0, 0, 0, 0};
    float inset = 0.12f;
    // The inset of 0.12 leaves a gap of 2.4 * s on each side, so a 20 * s cell shows a block 15.2
    // * s wide. The 0.5 softens the edge over one pixel.
    float cover = clamp01((std::min({fx, 1 - fx, fy, 1 - fy}) - inset) * cell + 0.5f);
    // Stays 0 for the outer 2.5 pixels of the block and reaches 1 one pixel further in; the colour
    // below uses it to give blocks a paler border.
    float edge = clamp01((std::min({fx, 1 - fx, fy, 1 - fy}) - inset) * cell - 2.5f);
    // rise is below colHeight for a stacked cell, so the last factor stays positive and blocks dim
    // towards the top of the pile.
    float bright = stacked ? 0.25f + 0.35f * n * (1 - rise / colHeight) : 0.6f;
    Color c = mix(col, kWhite, 0.25f + 0.2f * (1 - edge));
    return withAlpha(c, k * cover * bright);
  });
}

void storm(Canvas& cv, Color col, float k, float s) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  Vec moon{w * 0.7f, h * 0.2f};
  float mr = 60 * s;
  // Subtracting a slightly smaller circle, shifted up and left, leaves the lit crescent on the
  // lower right.
  auto crescent = [&](float x, float y) {
    return std::max(sdCircle({x, y}, moon, mr),
                    -sdCircle({x, y}, moon + Vec{-22 * s, -14 * s}, mr * 0.9f));
  };
  glow(cv, around(moon, mr * 4, mr * 4), crescent, mix(col, kWhite, 0.4f), 10 * s, 0.35f * k);
  fillSolid(cv, around(moon, mr + 4, mr + 4), crescent,
            withAlpha(mix(col, kWhite, 0.6f), 0.8f * k));
  paintAll(cv, [&](float x, float y) {
    // Shearing x by y makes each rain lane lean: going down the canvas, a lane of constant u
    // drifts to the left.
    float u = x + y * 0.35f;
    int lane = static_cast<int>(std::floor(u / (9 * s)));
    float off = hash2(lane, 0, 5) * 400 * s;
    // Each lane repeats every 140 * s with its own offset, so neighbouring drops do not line up.
    float along = fract((y + off) / (140 * s));
    float d = std::fabs(fract(u / (9 * s)) - 0.5f) * 9 * s;
    float c =
        lineCover(d, 1.1f * s) * (along < 0.25f ? along / 0.25f : 0) * (hash2(lane, 1, 5) > 0.55f);
    return withAlpha(mix(col, kWhite, 0.3f), k * 0.45f * c);
  });
  // Jagged horizon of towers at the bottom.
  paintAll(cv, [&](float x, float y) {
    int bx = static_cast<int>(x / (26 * s));
    float top = h * (0.84f + 0.1f * hash2(bx, 2, 8));
    float edge = clamp01(y - top + 0.5f);
    // Windows use a finer grid of 6 * s by 9 * s, independent of the 26 * s towers, and about 7
    // percent are lit.
    float window =
        (hash2(static_cast<int>(x / (6 * s)), static_cast<int>(y / (9 * s)), 8) > 0.93f) ? 0.5f : 0;
    if (edge <= 0) return Color{0, 0, 0, 0};
    return mix(withAlpha(mix(col, kInk, 0.85f), 0.9f), withAlpha(mix(col, kWhite, 0.5f), 0.9f),
               window * k);
  });
}

void stage(Canvas& cv, Color col, float k, float s) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  for (int i = 0; i < 5; ++i) {
    Vec src{w * (0.1f + 0.2f * i), -10};
    // An angle of pi / 2 points straight down. The fan term turns the left lamps to the right and
    // the right lamps to the left, so beams cross towards the middle; the hash adds up to 0.1
    // radians either way.
    float ang = kPi / 2 + (i - 2) * 0.16f + (hash2(i, 0, 6) - 0.5f) * 0.2f;
    Vec dir{std::cos(ang), std::sin(ang)};
    paintAll(
        cv,
        [&](float x, float y) {
          Vec d{x - src.x, y - src.y};
          // Splits the offset from the lamp into distance along the beam and distance from its
          // axis. dir has unit length, so both are in pixels.
          float along = dot(d, dir), across = std::fabs(d.x * dir.y - d.y * dir.x);
          if (along <= 0) return Color{0, 0, 0, 0};
          // The cone widens by 0.16 per pixel: with s = 1 its half width is 10 at the lamp and 58
          // after 300 pixels.
          float width = 10 * s + along * 0.16f;
          float beam = 1 - smoothstep(width * 0.6f, width, across);
          return withAlpha(mix(col, kWhite, 0.35f),
                           k * 0.16f * beam * (1 - smoothstep(h * 0.3f, h * 0.95f, along)));
        },
        Blend::Add);
  }
  for (int i = 0; i < 26; ++i) {
    Vec p{w * hash2(i, 1, 7), h * hash2(i, 2, 7)};
    float r = (3 + 6 * hash2(i, 3, 7)) * s;
    auto sparkle = [&](float x, float y) {
      Vec q{std::fabs(x - p.x), std::fabs(y - p.y)};
      // A four-pointed star, not a true distance. It is zero at 1.8r on the axes but at 0.36r in x
      // and y on the diagonal, hence the long tips. The values climb faster off the axes, which
      // also draws the glow tight around the waist.
      return std::min(q.x * 4 + q.y, q.x + q.y * 4) - r * 1.8f;
    };
    glow(cv, around(p, r * 5, r * 5), sparkle, col, r * 0.6f, 0.4f * k);
    fillSolid(cv, around(p, r * 2, r * 2), sparkle, withAlpha(kWhite, 0.8f * k));
  }
  paintAll(
      cv, [&](float, float y) { return withAlpha(col, k * 0.3f * smoothstep(h * 0.75f, h, y)); },
      Blend::Add);
}

// Nine branches leave one core, each a chain of seven segments whose direction wanders by up to
// 0.4 radians per step.
void cracks(Canvas& cv, Color col, float k, float s) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  Vec core{w * 0.55f, h * 0.4f};
  for (int i = 0; i < 9; ++i) {
    // Branches start 40 degrees apart, plus up to half a radian of jitter so the burst does not
    // look regular.
    float a = i * 2 * kPi / 9 + hash2(i, 0, 2) * 0.5f;
    Vec p = core;
    for (int seg = 0; seg < 7; ++seg) {
      a += (hash2(i, seg, 3) - 0.5f) * 0.8f;
      Vec q = p + Vec{std::cos(a), std::sin(a)} * ((40 + 30 * hash2(i, seg, 4)) * s);
      // Full width, tapering from 3.5 * s at the core to 1.1 * s at the last segment; it stays
      // positive for the seven steps, so a longer chain would need a gentler taper.
      float wdt = (3.5f - seg * 0.4f) * s;
      auto crack = [&](float x, float y) { return sdSegment({x, y}, p, q) - wdt * 0.5f; };
      Bounds b{static_cast<int>(std::min(p.x, q.x) - 30), static_cast<int>(std::min(p.y, q.y) - 30),
               static_cast<int>(std::max(p.x, q.x) + 30),
               static_cast<int>(std::max(p.y, q.y) + 30)};
      glow(cv, b, crack, col, 5 * s, 0.3f * k);
      fillSolid(cv, b, crack, withAlpha(mix(col, kWhite, 0.5f), 0.8f * k));
      // The next segment starts where this one ended, and the rounded ends of sdSegment close the
      // bend.
      p = q;
    }
  }
  glow(
      cv, whole(cv),
      [&](float x, float y) {
        return sdCircle({x, y}, core, 8 * s);
      },
      col, 30 * s, 0.6f * k);
  for (int i = 0; i < 60; ++i) {
    Vec p{w * hash2(i, 1, 12), h * hash2(i, 2, 12)};
    float r = (0.8f + 2 * hash2(i, 3, 12)) * s;
    fillSolid(
        cv, around(p, r + 2, r + 2),
        [&](float x, float y) {
          return sdCircle({x, y}, p, r);
        },
        withAlpha(mix(col, kGold, 0.5f), k * (0.3f + 0.6f * hash2(i, 4, 12))));
  }
}

void inferno(Canvas& cv, Color col, float k, float s) {
  const float h = static_cast<float>(cv.height());
  const float hx = 26 * s;
  // Finds the two closest cell centres of a honeycomb. Where both are equally far away the pixel
  // lies on a cell wall.
  paintAll(cv, [&](float x, float y) {
    // Distance to the nearest hexagon edge, pointy-top cells.
    float qx = x / (hx * 1.732f), qy = y / (hx * 1.5f);
    float best = 1e9f, second = 1e9f;
    int cy = static_cast<int>(std::floor(qy));
    for (int j = cy - 1; j <= cy + 1; ++j) {
      // Odd rows shift by half a cell. The bit test also works for row -1, which is examined for
      // pixels in the top row, where a remainder would be negative.
      float shift = (j & 1) ? 0.5f : 0;
      int cx = static_cast<int>(std::floor(qx - shift));
      for (int i = cx - 1; i <= cx + 1; ++i) {
        float px = (i + shift + 0.5f) * hx * 1.732f, py = (j + 0.5f) * hx * 1.5f;
        float d = length(Vec{x - px, y - py});
        if (d < best)
          second = best, best = d;
        else if (d < second)
          second = d;
      }
    }
    // Half the difference is 0 on a wall and equals the real distance on the line joining the two
    // centres; elsewhere it is an approximation, close enough for a thin line.
    float edge = (second - best) * 0.5f;
    return withAlpha(col, k * 0.25f * lineCover(edge, 1.3f * s) * (0.4f + 0.6f * y / h));
  });
  // Tongues of flame standing on the bottom edge: a tall swaying back row, a pale front row.
  const float w = static_cast<float>(cv.width());
  for (int layer = 0; layer < 2; ++layer) {
    const int count = layer ? 7 : 6;
    for (int i = 0; i < count; ++i) {
      // The different counts and offsets stagger the front row against the back row.
      float cx = w * (i + (layer ? 0.2f : 0.7f)) / count;
      float tall = cv.height() > cv.width() ? 1.f : 1.9f;  // covers are square: let the fire climb
      float height = h * (layer ? 0.16f : 0.26f) * tall * (0.7f + 0.6f * hash2(i, layer, 24));
      float half = w / count * (layer ? 0.55f : 0.7f);
      float phase = hash2(i, layer, 25) * 6.28f;
      auto tongue = [=](float x, float y) {
        float u = (h - y) / height;  // 0 at the base, 1 at the tip
        // Above the tip the flame has no width, so the sideways formula would yield 0 all along
        // the swaying centre line and paint a bright thread upwards. Distance to the tip replaces
        // it, and tipX equals the sway at u = 1, so the two halves meet.
        if (u > 1) {
          float tipX = cx + std::sin(4.2f + phase) * half * 0.35f;
          return length(Vec{x - tipX, y - (h - height)});
        }
        // Multiplying by u pins the base in place and lets the tip swing furthest.
        float sway = std::sin(u * 4.2f + phase) * half * 0.35f * u;
        float reach = half * std::pow(std::max(0.f, 1 - u), 0.6f) * (0.8f + 0.2f * std::cos(u * 3));
        return std::fabs(x - cx - sway) - reach;
      };
      // Sway and body together reach at most 1.35 * half from cx, which 1.6 * half contains. The
      // glow call widens this box further for its halo.
      Bounds b = around({cx, h - height / 2}, half * 1.6f + 8, height / 2 + 8);
      Color outer = layer ? rgb(255, 190, 120) : rgb(255, 80, 30);
      glow(cv, {b.x0 - 24, b.y0 - 24, b.x1 + 24, b.y1 + 24}, tongue, rgb(255, 90, 30), 6 * s,
           0.35f * k);
      fill(
          cv, b, tongue,
          [&](float, float y) {
            float u = clamp01((h - y) / height);
            Color c = mix(outer, layer ? mix(col, kWhite, 0.6f) : rgb(255, 150, 60), u);
            return withAlpha(c, k * (layer ? 0.7f : 0.6f) * (1 - u * 0.5f));
          },
          2.f, Blend::Add);
    }
  }
  for (int i = 0; i < 40; ++i) {
    Vec p{cv.width() * hash2(i, 1, 23), h * (0.2f + 0.75f * hash2(i, 2, 23))};
    float r = (0.8f + 1.8f * hash2(i, 3, 23)) * s;
    fillSolid(
        cv, around(p, r + 2, r + 2),
        [&](float x, float y) {
          return sdCircle({x, y}, p, r);
        },
        withAlpha(mix(col, rgb(255, 150, 80), hash2(i, 4, 23)), k * 0.8f));
  }
}

void censored(Canvas& cv, Color col, float k, float s) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  paintAll(cv, [&](float x, float y) {
    // Alternate bands, each 3 * s tall, get a little extra opacity as scan lines; the grain adds
    // up to 0.22 in squares of 2 * s.
    float scan = (static_cast<int>(y / (3 * s)) % 2) ? 0.08f : 0.f;
    float grain = hash2(static_cast<int>(x / (2 * s)), static_cast<int>(y / (2 * s)), 31) * 0.22f;
    return withAlpha(mix(col, kWhite, 0.2f), k * (scan + grain));
  });
  for (int i = 0; i < 7; ++i) {
    // Bars are 0.13h apart and at most 32 * s tall, so on a square canvas, where the spacing is
    // 46.8 * s, they do not touch. Wide ones may pass the sides, where fill clips them.
    Vec c{w * (0.3f + 0.4f * hash2(i, 1, 13)), h * (0.08f + 0.13f * i)};
    Vec half{w * (0.2f + 0.2f * hash2(i, 2, 13)), (9 + 7 * hash2(i, 3, 13)) * s};
    auto bar = [&](float x, float y) { return sdBox({x, y}, c, half, 2 * s); };
    glow(cv, around(c, half.x + 20, half.y + 20), bar, col, 3 * s, 0.35f * k);
    // The bars stay mostly opaque even at low strength, starting from 0.6, and are solid from k =
    // 0.8.
    fillSolid(cv, around(c, half.x + 2, half.y + 2), bar,
              rgb(4, 4, 6, std::min(1.f, 0.6f + 0.5f * k)));
  }
}

void dive(Canvas& cv, Color col, float k, float s) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  // All streaks point at this spot near the bottom centre.
  Vec vp{w * 0.5f, h * 0.95f};
  paintAll(
      cv,
      [&](float x, float y) {
        Vec d{x - vp.x, y - vp.y};
        float a = std::atan2(d.y, d.x), r = length(d);
        int ray = static_cast<int>(std::floor(a / (kPi / 40)));
        float on = hash2(ray, 0, 17) > 0.6f ? 1.f : 0.f;
        // Angle from the middle of the ray times r gives pixels, so a streak keeps its thickness
        // as the rays spread.
        float across = std::fabs(fract(a / (kPi / 40)) - 0.5f) * (kPi / 40) * r;
        // Streaks repeat every 180 * s with a separate offset per ray. They brighten outwards and
        // then stop, and the last smoothstep empties the area around the vanishing point.
        float streak = fract(r / (180 * s) + hash2(ray, 1, 17));
        return withAlpha(mix(col, kWhite, 0.4f), k * 0.4f * on * lineCover(across, 1.4f * s) *
                                                     smoothstep(0.4f, 1.f, streak) *
                                                     smoothstep(20 * s, 200 * s, r));
      },
      Blend::Add);
  paintAll(cv, [&](float x, float y) {
    float n =
        valueNoise(x, y * 2.2f, 90 * s, 41) * 0.75f + valueNoise(x, y * 1.5f, 30 * s, 42) * 0.25f;
    float cloud = smoothstep(0.5f, 0.9f, n) * (1 - smoothstep(0, h * 0.45f, y));
    return withAlpha(mix(col, kWhite, 0.55f), k * 0.35f * cloud);
  });
  for (int i = 0; i < 24; ++i) {
    Vec p{w * hash2(i, 1, 19), h * (0.3f + 0.7f * hash2(i, 2, 19))};
    float r = (2 + 6 * hash2(i, 3, 19)) * s;
    fillSolid(
        cv, around(p, r + 3, r + 3),
        [&](float x, float y) {
          // The absolute value turns the disc into a thin outline, so bubbles look hollow.
          return std::fabs(sdCircle({x, y}, p, r)) - 0.7f * s;
        },
        withAlpha(mix(col, kWhite, 0.5f), 0.6f * k));
  }
}

}  // namespace

// Levels outside 1 to 10 take the nearest entry: 0 gives the first colour and 14 the last.
Color levelColor(int level) {
  static const std::array<Color, 10> kColors{
      rgb(173, 88, 122),  rgb(215, 0, 215),   rgb(189, 85, 234), rgb(138, 68, 138),
      rgb(77, 100, 150),  rgb(115, 208, 226), rgb(255, 10, 10),  rgb(223, 209, 207),
      rgb(150, 150, 150), rgb(43, 233, 131)};
  return kColors[static_cast<size_t>(std::clamp(level, 1, 10) - 1)];
}

void paintBase(Canvas& cv, Color col) {
  const float h = static_cast<float>(cv.height());
  paintAll(cv, [&](float, float y) {
    float t = y / h;
    // The tint grows from 10 percent at the top to 24 percent at the bottom, so the ground stays
    // close to kInk.
    return mix(mix(kInk, col, 0.10f), mix(kInk, col, 0.24f), t);
  });
}

void paintMotif(Canvas& cv, int level, Color col, float k) {
  // Sizes in the painters are written for a canvas 360 pixels wide; at 720 the scale is 2 and a
  // 48-unit quilt cell covers 96 pixels. Height plays no part here.
  const float s = cv.width() / 360.f;
  switch (level) {
    case 1:
      quilt(cv, col, k, s);
      break;
    case 2:
      web(cv, col, k, s);
      break;
    case 3:
      clocks(cv, col, k, s);
      break;
    case 4:
      pixels(cv, col, k, s);
      break;
    case 5:
      storm(cv, col, k, s);
      break;
    case 6:
      stage(cv, col, k, s);
      break;
    case 7:
      cracks(cv, col, k, s);
      break;
    case 8:
      inferno(cv, col, k, s);
      break;
    case 9:
      censored(cv, col, k, s);
      break;
    // Level 10 and any number outside 1 to 9 end up here.
    default:
      dive(cv, col, k, s);
      break;
  }
}

}  // namespace kes::art
