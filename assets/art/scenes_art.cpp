// Full-screen pictures and covers: level backgrounds, the recorder backdrop, song and
// album covers, and the splash logo.
#include <array>
#include <numbers>

#include "assets/art/glyphs.hpp"
#include "assets/art/scene_motifs.hpp"
#include "assets/art/style.hpp"

namespace kes::art {
namespace {

// Offsets are scaled to the canvas size, so the squared sum is 1 at the middle of each side and 2
// in a corner. Ink starts at 0.5, has half of `strength` at mid-side and all of it from 1.5 on,
// towards the corners.
void vignette(Canvas& cv, float strength) {
  const float w = static_cast<float>(cv.width()), h = static_cast<float>(cv.height());
  paintAll(cv, [&](float x, float y) {
    float dx = (x - w / 2) / (w / 2), dy = (y - h / 2) / (h / 2);
    return withAlpha(kInk, strength * smoothstep(0.5f, 1.5f, dx * dx + dy * dy));
  });
}

// Rounded frame of a cover: clips the corners and lays a bright rim on the edge.
void coverFrame(Canvas& cv, Color col) {
  // Fixed pixels: the box runs from 4 to 236 on both axes, so the frame suits a 240 px square and
  // does not adapt to another size.
  const Vec c{120, 120}, half{116, 116};
  // The value goes from 1 at half a pixel inside the edge to 0 at half a pixel outside, which
  // gives the cut a one-pixel soft border.
  cv.fade([&](float x, float y) { return clamp01(0.5f - sdBox({x, y}, c, half, 26)); });
  // The absolute distance turns the box into a band centred 3 px inside the edge and 3.6 px wide.
  // It lies 1.2 to 4.8 px in, so the cut above leaves it whole.
  auto edge = [&](float x, float y) { return std::fabs(sdBox({x, y}, c, half, 26) + 3) - 1.8f; };
  fill(cv, whole(cv), edge,
       [&](float x, float y) { return mix(mix(col, kWhite, 0.6f), col, clamp01((x + y) / 480)); });
  fill(
      cv, whole(cv),
      [&](float x, float y) {
        return sdBox({x, y}, c, half, 26) + 5;
      },
      [](float, float y) { return rgb(255, 255, 255, 0.10f * (1 - smoothstep(0, 120, y))); }, 1.f);
}

// The covers' emblems, for the levels whose motif wants a centre.
void coverEmblem(Canvas& cv, int level, Color col) {
  Color light = mix(col, kWhite, 0.6f);
  if (level == 4) {
    TextLayout t = layoutText("PRESS START", {120, 64}, 18, 0.1f);
    glowText(cv, t, 4, col, 3, 0.9f);
    fillText(cv, t, 4, [&](float, float) { return light; });
  } else if (level == 9) {
    auto bar = [](float x, float y) { return sdBox({x, y}, {120, 124}, {96, 20}, 3); };
    glow(cv, around({120, 124}, 130, 50), bar, col, 4, 0.5f);
    fillSolid(cv, around({120, 124}, 100, 24), bar, rgb(4, 4, 6));
    TextLayout t = layoutText("CENSORED", {120, 124}, 20, 0.1f);
    fillText(cv, t, 4, [&](float, float) { return light; });
  } else if (level == 10) {
    for (int i = 0; i < 3; ++i) {
      float y = 86 + i * 26.f;
      // Two strokes that meet at (120, y + 12) form a downward chevron; taking 5 off the distance
      // makes them 10 px thick with round ends.
      auto chev = [y](float x, float py) {
        return std::min(sdSegment({x, py}, {92, y - 12}, {120, y + 12}),
                        sdSegment({x, py}, {120, y + 12}, {148, y - 12})) -
               5;
      };
      glow(cv, around({120, y}, 60, 44), chev, col, 4, 0.8f);
      fillSolid(cv, around({120, y}, 36, 22), chev,
                withAlpha(mix(kWhite, col, i * 0.3f), 1 - i * 0.25f));
    }
  }
}

}  // namespace

void drawBackground(Canvas& cv, int frame) {
  const int level = frame + 1;
  Color col = levelColor(level);
  paintBase(cv, col);
  paintMotif(cv, level, col, 0.42f);
  // Darker down the middle, where the notes fall, and at the rim.
  paintAll(cv, [](float x, float y) {
    float dx = (x - 180) / 180, dy = (y - 400) / 400;
    float middle = 0.28f * (1 - dx * dx), rim = 0.55f * smoothstep(0.5f, 1.5f, dx * dx + dy * dy);
    // The two shades combine as light let through instead of being added. At the top centre middle
    // is 0.28 and rim 0.275, and 1 - 0.72 * 0.725 gives 0.478.
    return withAlpha(kInk, 1 - (1 - middle) * (1 - rim));
  });
}

void drawCreadorBg(Canvas& cv) {
  paintBase(cv, kViolet);
  // Beat grid: fine rows every 20 px, bold every 80, lane guides for five lanes.
  paintAll(cv, [](float x, float y) {
    // Folding y this way leaves the distance to the nearest multiple of 20, with a minus sign that
    // lineCover drops: y = 43 gives 3, then 7, then -3.
    float fine = lineCover(std::fabs(std::fmod(y, 20.f) - 10) - 10, 1.f);
    float bold = lineCover(std::fabs(std::fmod(y, 80.f) - 40) - 40, 1.6f);
    // The shift by 36 puts the lines at x = 36, 108, 180, 252 and 324, the centres of five lanes
    // 72 px wide.
    float lane = lineCover(std::fabs(std::fmod(x + 36, 72.f) - 36) - 36, 1.2f);
    return withAlpha(mix(kViolet, kCyan, y / 800), 0.08f * fine + 0.22f * bold + 0.18f * lane);
  });
  vignette(cv, 0.6f);
}

void drawPortada(Canvas& cv, int frame) {
  const int level = frame + 1;
  Color col = levelColor(level);
  paintBase(cv, col);
  paintAll(
      cv,
      [&](float x, float y) {
        float d = length(Vec{x - 120, y - 100}) / 170;
        return withAlpha(col, 0.35f * (1 - clamp01(d)));
      },
      Blend::Add);
  // The order matters from here: the vignette darkens base, light and motif but not the emblem
  // laid over it, and the frame goes last because its fade has to cut everything painted before.
  paintMotif(cv, level, col, 1.f);
  vignette(cv, 0.4f);
  coverEmblem(cv, level, col);
  coverFrame(cv, col);
}

void drawPortada2(Canvas& cv, int frame) {
  const bool download = frame == 1;
  Color col = download ? kCyan : kPink;
  paintBase(cv, download ? rgb(40, 120, 200) : kViolet);
  // Perspective floor grid.
  paintAll(cv, [&](float x, float y) {
    // Stops above the floor, which also keeps out y = 120, where depth would be 0 and the
    // divisions below would fail.
    if (y < 130) return Color{0, 0, 0, 0};
    float depth = (y - 120) / 120;
    // Rows are even steps in 3 / depth, so they crowd towards the horizon: steps 3, 4, 5 and 6
    // fall at depth 1, 0.75, 0.6 and 0.5, that is y = 240, 210, 192 and 180. A line sits where row
    // equals 5 * depth.
    float row = std::fabs(std::fmod(1 / depth * 3, 1.f) - 0.5f) * 10 * depth;
    // Columns are 40 px apart at depth 1 and converge on (120, 120). Adding 2000, a multiple of
    // 40, keeps the fmod argument positive without moving the lines: at y = 130 the left edge
    // reaches about -1440.
    float colLine = std::fabs(std::fmod((x - 120) / depth + 2000, 40.f) - 20) * depth;
    float c = std::max(lineCover(row - 5 * depth, 1.2f), lineCover(colLine - 20 * depth, 1.2f));
    return withAlpha(col, 0.6f * c * smoothstep(0, 0.4f, depth - 0.08f));
  });
  glow(
      cv, whole(cv), [](float, float y) { return std::fabs(y - 128) - 1; }, col, 6, 0.6f);
  if (!download) {
    // A game pad: rounded body, cross and buttons.
    auto pad = [](float x, float y) {
      Vec p{x, y};
      float body = std::min(sdBox(p, {120, 78}, {66, 26}, 26),
                            std::min(sdCircle(p, {70, 96}, 26), sdCircle(p, {170, 96}, 26)));
      return body;
    };
    glow(cv, whole(cv), pad, kPink, 5, 0.6f);
    fill(cv, whole(cv), pad, [](float, float y) {
      return mix(rgb(70, 40, 120), rgb(24, 14, 50), clamp01((y - 50) / 70));
    });
    fillSolid(
        cv, whole(cv), [&](float x, float y) { return std::fabs(pad(x, y) + 2) - 1.5f; }, kPink);
    auto cross = [](float x, float y) {
      return std::min(sdBox({x, y}, {78, 82}, {16, 5}, 2), sdBox({x, y}, {78, 82}, {5, 16}, 2));
    };
    icon(cv, {50, 56, 106, 108}, cross);
    for (int i = 0; i < 4; ++i) {
      Vec b{162 + (i == 1 ? 11.f : i == 3 ? -11.f : 0), 82 + (i == 0 ? -11.f : i == 2 ? 11.f : 0)};
      icon(
          cv, around(b, 10, 10),
          [b](float x, float y) {
            return sdCircle({x, y}, b, 5.5f);
          },
          kCyan, i % 2 ? kCyan : kPink);
    }
  } else {
    // A download arrow over a tray.
    auto arrow = [](float x, float y) {
      std::array<Vec, 3> head{{{88, 76}, {152, 76}, {120, 112}}};
      float d = std::min(sdPolygon({x, y}, head) - 3, sdBox({x, y}, {120, 56}, {13, 24}, 4));
      std::array<Vec, 4> tray{{{70, 104}, {70, 122}, {170, 122}, {170, 104}}};
      float t = 1e9f;
      // Four points make three strokes, so the loop stops at 3 and the tray stays open at the top.
      for (int i = 0; i < 3; ++i) t = std::min(t, sdSegment({x, y}, tray[i], tray[i + 1]));
      return std::min(d, t - 4);
    };
    icon(cv, {56, 24, 184, 132}, arrow, kCyan);
  }
  const char* title = download ? "GRITHARROW" : "GAMING ZONE";
  const char* over = download ? "DOWNLOAD" : "";
  if (*over) {
    TextLayout t = layoutText(over, {120, 164}, 14, 0.1f);
    fillText(cv, t, 3, [](float, float) { return rgb(255, 255, 255, 0.85f); });
  }
  // The width measured at size 6 gives the width per unit of size, and from it the size that fills
  // 200 px, with 26 as the upper limit. A width of 60 leads to size 20; a width of 36 leads to
  // 33.3 and is held at 26.
  float cap = std::min(26.f, 200.f / (textWidth(title, 6.f) / 6.f));
  TextLayout t = layoutText(title, {120, 196}, cap, 0.12f);
  glowText(cv, t, cap * 0.2f, col, 3, 0.9f);
  fillText(cv, t, cap * 0.2f + 4, [](float, float) { return rgb(12, 8, 28, 0.9f); });
  fillText(cv, t, cap * 0.2f,
           [&](float, float y) { return mix(kWhite, col, clamp01((y - 183) / 26)); });
  coverFrame(cv, col);
}

void drawLogo(Canvas& cv) {
  const Vec c{200, 160};
  // Dark medallion with a double ring.
  fill(
      cv, whole(cv),
      [&](float x, float y) {
        return sdCircle({x, y}, c, 142);
      },
      [&](float x, float y) {
        return mix(rgb(44, 30, 96), kInk, clamp01(length(Vec{x - 200, y - 110}) / 190));
      });
  auto ring = [&](float x, float y) { return std::fabs(sdCircle({x, y}, c, 140)) - 3; };
  glow(cv, whole(cv), ring, kViolet, 6, 0.8f);
  fill(cv, whole(cv), ring,
       [](float x, float y) { return mix(kCyan, kPink, clamp01((x + y - 100) / 500)); });
  fillSolid(
      cv, whole(cv),
      [&](float x, float y) {
        return std::fabs(sdCircle({x, y}, c, 126)) - 0.8f;
      },
      rgb(150, 104, 255, 0.7f));

  // The kestrel: swept wings, slim body, fanned tail; mirrored about the centre line.
  auto half = [](Vec p) {
    // Pointed falcon wings: bent at the wrist, notched along the trailing edge.
    static const std::array<Vec, 12> wing{{{8, -16},
                                           {36, -34},
                                           {66, -46},
                                           {104, -50},
                                           {146, -44},
                                           {116, -30},
                                           {120, -24},
                                           {96, -18},
                                           {98, -10},
                                           {72, -6},
                                           {72, 2},
                                           {20, 16}}};
    // The outline runs 1 px past the centre line, so x = 0 lies inside the shape and the mirrored
    // halves join without a seam.
    static const std::array<Vec, 6> body{
        {{0, -40}, {13, -24}, {14, 12}, {0, 46}, {-1, 46}, {-1, -40}}};
    static const std::array<Vec, 5> tail{{{0, 30}, {11, 32}, {22, 86}, {8, 92}, {0, 92}}};
    float d = sdPolygon(p, wing) - 2;
    d = std::min(d, sdPolygon(p, body) - 2);
    d = std::min(d, sdPolygon(p, tail) - 2);
    return std::min(d, sdCircle(p, {0, -46}, 13));
  };
  // Folding x about the centre means only the right half is stored above; its origin falls at
  // (200, 166) on the canvas.
  auto bird = [&](float x, float y) { return half({std::fabs(x - c.x), y - c.y - 6}); };
  const Bounds birdBox{40, 50, 360, 300};
  glow(cv, birdBox, bird, kCyan, 6, 0.7f);
  fill(cv, birdBox, bird, [&](float x, float y) {
    // Pink sets in higher up away from the centre line: at x = 200 it starts at t = 0.375, or y =
    // 137.5, and 146 px to the side near y = 96, so the wing tips turn first.
    float t = clamp01((y - 70) / 180);
    return mix(mix(kWhite, kCyan, t * 1.4f), kPink,
               clamp01(t * 1.6f - 0.6f + std::fabs(x - 200) / 400));
  });
  // Feather lines, the mask stripe and the eye.
  fillSolid(
      cv, birdBox,
      [&](float x, float y) {
        Vec p{std::fabs(x - c.x), y - c.y - 6};
        float d = sdSegment(p, {30, -24}, {110, -42});
        d = std::min(d, sdSegment(p, {40, -8}, {96, -24}));
        d = std::min(d, sdSegment(p, {5, 44}, {14, 84}));
        // The maximum keeps only the parts of the lines that lie at least 3 px inside the bird.
        return std::max(d - 1.5f, half(p) + 3);
      },
      rgb(30, 20, 70, 0.55f));
  // Head markings: eyes, the dark "tear" stripes a kestrel wears, a hooked beak.
  Bounds head = around({200, 121}, 20, 20);
  fillSolid(
      cv, head,
      [](float x, float y) {
        Vec p{std::fabs(x - 200), y};
        return sdSegment(p, {7, 119}, {8.5f, 131}) - 1.8f;
      },
      rgb(30, 20, 70, 0.75f));
  fillSolid(
      cv, head,
      [](float x, float y) {
        return sdCircle({std::fabs(x - 200), y}, {6.5f, 116}, 3.2f);
      },
      kInk);
  fillSolid(
      cv, head,
      [](float x, float y) {
        return sdCircle({std::fabs(x - 200), y}, {5.6f, 115}, 1.1f);
      },
      kWhite);
  std::array<Vec, 4> beak{{{196, 121}, {204, 121}, {202, 129}, {200, 133}}};
  fillSolid(
      cv, head,
      [&](float x, float y) {
        return sdPolygon({x, y}, beak) - 0.8f;
      },
      kGold);

  TextLayout the = layoutText("THE", {200, 322}, 16, 0.12f);
  glowText(cv, the, 3.5f, kPink, 3, 0.8f);
  fillText(cv, the, 3.5f, [](float, float) { return kWhite; });
  TextLayout name = layoutText("KESTRUNE", {200, 362}, 42, 0.12f);
  glowText(cv, name, 8, kCyan, 5, 0.9f);
  fillText(cv, name, 14, [](float, float) { return rgb(12, 8, 28, 0.95f); });
  // A size of 42 centred on y = 362 spans 341 to 383, the range of the gradient.
  fillText(cv, name, 8, [](float, float y) { return mix(kWhite, kCyan, clamp01((y - 341) / 42)); });
}

}  // namespace kes::art
