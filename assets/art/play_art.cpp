// Play-scene pictures: notes, signs, ghosts, lines, shots, lane pieces, heart.
// World pictures are seen turned half a circle, so their light falls from the bottom row.
#include <array>
#include <numbers>

#include "assets/art/glyphs.hpp"
#include "assets/art/style.hpp"

namespace kes::art {

// Painted from the outside in: glow, body, inset line, gloss, jewel. Later layers cover earlier
// ones, so the order matters.
void drawNota(Canvas& cv) {
  const Vec c{75, 25};
  auto body = [&](float x, float y) { return sdBox({x, y}, c, {68, 18}, 18); };
  glow(cv, whole(cv), body, kWhite, 2.f, 0.5f, Blend::Over);
  // Light, so the level's tint shows; brighter towards the bottom row (the top on screen).
  fill(cv, whole(cv), body,
       [](float, float y) { return mix(rgb(170, 170, 184), kWhite, clamp01((y - 8) / 34)); });
  fill(
      cv, whole(cv), [&](float x, float y) { return std::fabs(body(x, y) + 5) - 1.2f; },
      [](float, float) { return rgb(120, 120, 136, 0.8f); });
  // Glossy band near the lit edge and a centre jewel.
  fill(
      cv, whole(cv),
      [&](float x, float y) {
        return sdBox({x, y}, {75, 34}, {52, 3.5f}, 3.5f);
      },
      [](float, float) { return rgb(255, 255, 255, 0.9f); }, 1.5f);
  fill(
      cv, whole(cv),
      [&](float x, float y) {
        Vec q{std::fabs(x - 75), std::fabs(y - 24)};
        // A rhombus 14 px to each side and 7 px up and down. The raw expression grows by about
        // 1.118 per pixel across its edges, so the factor 0.9 brings it close to a true distance.
        return (q.x * 0.5f + q.y - 7) * 0.9f;
      },
      [](float, float y) { return mix(rgb(140, 140, 156), kWhite, clamp01((y - 17) / 14)); });
}

namespace {
// The letter face runs from top to bottom colour. The streaks reuse the bottom colour, and halo is
// for the glow.
struct SignLook {
  const char* word;
  Color top, bottom, halo;
};
// The order is the frame order: frame 0 is PERFECT and frame 4 is LATE. Higher frames wrap round.
const std::array<SignLook, 5> kSigns{{
    {"PERFECT", rgb(255, 250, 214), kGold, rgb(255, 170, 60)},
    {"GREAT", rgb(226, 255, 255), kCyan, rgb(40, 170, 255)},
    {"GOOD", rgb(226, 255, 226), rgb(110, 250, 150), rgb(40, 200, 110)},
    {"OK", rgb(240, 230, 255), kViolet, rgb(120, 80, 255)},
    {"LATE", rgb(230, 214, 224), rgb(150, 120, 140), rgb(200, 40, 90)},
}};
}  // namespace

void drawSms(Canvas& cv, int frame) {
  const SignLook& s = kSigns[static_cast<size_t>(frame) % kSigns.size()];
  std::string_view word = s.word;
  // Width is proportional to cap, so measuring at cap 6 and dividing by 6 gives width per pixel of
  // cap. PERFECT is 38.2 / 6 = 6.37 wide, so it shrinks to a cap of about 51.8 to fit 330 px; the
  // shorter words stop at 64.
  float cap = std::min(64.f, 330.f / (textWidth(word, 6.f) / 6.f));
  float weight = cap * 0.17f;
  TextLayout t = layoutText(word, {200, 60}, cap, 0.14f);
  float top = 60 - cap / 2, span = cap;
  // Speed streaks behind the word.
  for (int i = 0; i < 3; ++i) {
    // Three rows a quarter of the cap apart, with lengths 60, 46 and 32 from top to bottom.
    float y = 60 - cap * 0.25f + i * cap * 0.25f, len = 60.f - i * 14;
    float w = textWidth(word, cap) / 2 + 18;
    for (float side : {-1.f, 1.f}) {
      Vec a{200 + side * w, y}, b{200 + side * (w + len), y};
      fill(
          cv, whole(cv),
          [&](float x, float yy) {
            return sdSegment({x, yy}, a, b) - 2.f;
          },
          [&](float x, float) {
            // Strongest next to the word and faded out at the far end; a.x is the inner end on
            // both sides.
            return withAlpha(s.bottom, 0.7f * (1 - std::fabs(x - a.x) / len));
          });
    }
  }
  // One layout is painted four times: halo, dark outline 3.5 px wider on each side, coloured face,
  // then a thin highlight. Any other order would hide the narrower layers.
  glowText(cv, t, weight, s.halo, cap * 0.12f, 0.8f);
  fillText(cv, t, weight + 7, [](float, float) { return rgb(12, 8, 28, 0.92f); });
  fillText(cv, t, weight,
           [&](float, float y) { return mix(s.top, s.bottom, clamp01((y - top) / span)); });
  // The highlight uses 30% of the stroke weight and is gone by the middle of the word at y 60.
  fillText(cv, t, weight * 0.3f,
           [&](float, float y) { return rgb(255, 255, 255, 0.4f * (1 - smoothstep(top, 60, y))); });
}

void drawSms2(Canvas& cv, int frame) {
  // Frame 7 is shown first: a tight bright ring that widens and fades towards frame 0.
  float t = (7 - frame) / 7.f;
  const Vec c{75, 25};
  // The half-size grows from 36 x 9 to 72 x 23 while the line thins from 7 to 2 px, so the widest
  // ring still fits the 150 x 50 area. The corner radius equals the half height, which keeps the
  // ends round.
  Vec half{36 + 36 * t, 9 + 14 * t};
  float r = half.y, w = 7 - 5 * t, a = 1 - 0.75f * t;
  auto ring = [&](float x, float y) { return std::fabs(sdBox({x, y}, c, half, r)) - w * 0.5f; };
  glow(cv, whole(cv), ring, kCyan, 3.f, 0.7f * a);
  fillSolid(cv, whole(cv), ring, withAlpha(kWhite, a));
  // True for frames 7 to 4 only; at frame 4, t is about 0.43 and the flash is down to 5%.
  if (t < 0.45f) {
    // The flash of the hit fills the ring in the first frames.
    float f = 1 - t / 0.45f;
    auto inner = [&](float x, float y) {
      return sdBox({x, y}, c, {half.x - 4, half.y - 4}, r - 4);
    };
    glow(cv, whole(cv), inner, kCyan, 4.f, 0.5f * f);
    fillSolid(cv, whole(cv), inner, rgb(230, 252, 255, 0.85f * f), 3.f);
  }
  for (int i = 0; i < 12; ++i) {
    // Twelve sparks 30 degrees apart, turned by about 15 degrees so that none sits exactly on an
    // axis.
    float ang = i * std::numbers::pi_v<float> / 6 + 0.26f;
    float dist = 0.75f + 0.6f * t;
    Vec p{c.x + std::cos(ang) * half.x * dist, c.y + std::sin(ang) * half.y * dist};
    // At t 1 the sparks lie at 1.35 times the ring's half-size, which is off the picture at the
    // sides. Those too near an edge are dropped, not drawn cut off.
    if (p.x < 3 || p.x > 147 || p.y < 3 || p.y > 47) continue;
    float rad = 2.6f * (1 - t) + 0.8f;
    fillSolid(
        cv, around(p, 6, 6),
        [&](float x, float y) {
          return sdCircle({x, y}, p, rad);
        },
        withAlpha(i % 2 ? kCyan : kPink, a));
  }
}

void drawLinea(Canvas& cv) {
  // Symmetric about its middle row: it is seen upright, upside down and cut in half.
  auto endFade = [](float x) { return smoothstep(0, 60, x) * smoothstep(0, 60, 720 - x); };
  auto hue = [](float x) {
    // Cyan at the left end, white-hot in the middle, pink at the right end.
    float u = x / 720;
    // m is 1 in the middle and 0 at both ends. Squaring it keeps the white near the centre: at x
    // 180, m is 0.5 and the white share only 0.19. The switch from cyan to pink falls where white
    // is strongest, which softens it.
    float m = 1 - std::fabs(u - 0.5f) * 2;
    return mix(u < 0.5f ? kCyan : kPink, kWhite, 0.75f * m * m);
  };
  fill(
      cv, whole(cv), [](float, float y) { return std::fabs(y - 20) - 12; },
      [&](float x, float y) {
        return withAlpha(mix(rgb(40, 28, 92), kInk, std::fabs(y - 20) / 12), 0.72f * endFade(x));
      });
  fill(
      cv, whole(cv), [](float, float y) { return std::fabs(y - 20) - 3; },
      [&](float x, float) { return withAlpha(hue(x), 0.16f * endFade(x)); }, 6.f);
  // Both edges are 12 px from the middle row 20, which keeps the picture symmetric. The additive
  // halo comes first and the crisp line over it.
  for (float edge : {8.f, 32.f}) {
    auto line = [edge](float, float y) { return std::fabs(y - edge) - 1.7f; };
    fill(
        cv, whole(cv), [edge](float, float y) { return std::fabs(y - edge) - 5.f; },
        [&, edge](float x, float y) {
          float k = std::exp(-std::fabs(y - edge) / 2.2f);
          return withAlpha(hue(x), 0.8f * k * endFade(x));
        },
        1.f, Blend::Add);
    fill(cv, whole(cv), line,
         [&](float x, float) { return withAlpha(mix(hue(x), kWhite, 0.45f), endFade(x)); });
  }
}

void drawLinea2(Canvas& cv) {
  fill(
      cv, whole(cv),
      [](float x, float y) {
        // Position within a 36 px period. The test below is inside for 0 to 24, so dashes are 24
        // px long with 12 px gaps; max() then limits them to a 3 px high strip.
        float dash = std::fmod(x, 36.f);
        return std::max(std::fabs(y - 10) - 1.5f, std::fabs(dash - 12) - 12);
      },
      [](float x, float) {
        return rgb(255, 70, 110, 0.75f * smoothstep(0, 80, x) * smoothstep(0, 80, 720 - x));
      });
  // This faint halo has no dash test, so it runs on through the gaps.
  fill(
      cv, whole(cv), [](float, float y) { return std::fabs(y - 10) - 7; },
      [](float x, float y) {
        return rgb(255, 40, 90,
                   0.18f * std::exp(-std::fabs(y - 10) / 3) * smoothstep(0, 80, x) *
                       smoothstep(0, 80, 720 - x));
      },
      1.f);
}

void drawOjo(Canvas& cv) {
  auto lens = [](float x, float y) {
    // The overlap of two circles of radius 75 centred 60 px above and below row 20. It is 15 px
    // high to each side of that row and, as 75² - 60² = 45², spans x 5 to 95.
    return std::max(sdCircle({x, y}, {50, 80}, 75), sdCircle({x, y}, {50, -40}, 75));
  };
  glow(cv, whole(cv), lens, kCyan, 2.5f, 0.4f, Blend::Over);
  fillSolid(cv, whole(cv), lens, rgb(20, 14, 50, 0.85f));
  // The shift of 1.5 is a little more than the half-width of 1.4, so the outline stays just inside
  // the lens.
  fillSolid(
      cv, whole(cv), [&](float x, float y) { return std::fabs(lens(x, y) + 1.5f) - 1.4f; }, kCyan);
  fill(
      cv, whole(cv),
      [](float x, float y) {
        return sdCircle({x, y}, {50, 20}, 10);
      },
      [](float x, float y) {
        // The white spot is centred 3 px up and to the left of the iris centre, so the far side
        // reaches full pink.
        return mix(kWhite, kPink, clamp01(length(Vec{x - 47, y - 17}) / 11));
      });
  fillSolid(
      cv, whole(cv),
      [](float x, float y) {
        return sdCircle({x, y}, {50, 20}, 4);
      },
      kInk);
}

void drawDivisor(Canvas& cv) {
  fill(
      cv, whole(cv), [](float x, float) { return std::fabs(x - 3) - 3; },
      [](float x, float) {
        // k is 1 on the centre line and about 0.08 at the sides. It drives both whiteness and
        // alpha, so the line fades as it turns violet.
        float k = std::exp(-std::fabs(x - 3) / 1.2f);
        return withAlpha(mix(kViolet, kWhite, k * 0.5f), 0.42f * k);
      });
}

void drawBala(Canvas& cv) {
  // Head at the bottom row (ahead on screen), the trail thinning towards the top.
  auto bolt = [](float x, float y) {
    // h runs from 0 at y 6 to 1 at y 46. Squaring it keeps the trail thin for longer: the radius
    // is 1 at the tip, 2.5 halfway and 7 at the head.
    float h = clamp01((y - 6) / 40);
    float r = 1 + 6 * h * h;
    return sdSegment({x, y}, {15, 6}, {15, 46}) - r;
  };
  glow(cv, whole(cv), bolt, kCyan, 4.f, 0.85f);
  fill(cv, whole(cv), bolt,
       [](float, float y) { return mix(rgb(120, 240, 255, 0.5f), kWhite, clamp01((y - 6) / 34)); });
  fillSolid(
      cv, whole(cv),
      [](float x, float y) {
        return sdCircle({x, y}, {15, 44}, 3.5f);
      },
      kWhite);
}

void drawTouchTecla(Canvas& cv) {
  auto ends = [](float y) { return smoothstep(0, 240, y) * smoothstep(0, 240, 1400 - y); };
  // A constant negative distance counts as inside everywhere, so the paint callback alone shapes
  // the picture.
  fill(
      cv, whole(cv), [](float, float) { return -1.f; },
      [&](float x, float y) {
        // Distance to the nearer side of the 90 px lane. Alpha falls from 0.235 at the sides to
        // about 0.035 in the middle, before the end fade.
        float edge = std::exp(-std::min(x, 90 - x) / 1.5f);
        return withAlpha(mix(kViolet, kCyan, y / 1400), (0.035f + 0.2f * edge) * ends(y));
      });
}

void drawVida(Canvas& cv) {
  auto heart = [](float x, float y) { return sdHeart({x, y}, {32, 56}, 46); };
  glow(cv, whole(cv), heart, kPink, 3.f, 0.6f, Blend::Over);
  // The gradient from y 10 to 56 matches the 56 and 46 passed to sdHeart; change them together.
  fill(cv, whole(cv), heart, [](float, float y) {
    return mix(rgb(255, 120, 190), rgb(200, 20, 90), clamp01((y - 10) / 46));
  });
  // An inset outline from 1.4 to 3.6 px inside the edge, leaving a rim of the body colour around
  // it.
  fillSolid(
      cv, whole(cv), [&](float x, float y) { return std::fabs(heart(x, y) + 2.5f) - 1.1f; },
      rgb(255, 200, 230, 0.8f));
  fillSolid(
      cv, whole(cv),
      [](float x, float y) {
        return sdEllipse({x, y}, {22, 22}, 8, 5);
      },
      rgb(255, 255, 255, 0.7f), 2.f);
}

}  // namespace kes::art
