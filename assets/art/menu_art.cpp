// Menu pictures: button plates and their icons, toggles, arrows, decorations, logo.
#include <array>
#include <numbers>

#include "assets/art/glyphs.hpp"
#include "assets/art/style.hpp"

namespace kes::art {
namespace {
constexpr float kPi = std::numbers::pi_v<float>;

// The ribbon tails are painted first so that the badge covers their upper ends.
void iconStore(Canvas& cv) {
  // A scalloped badge with a clear light centre: the song screen prints the level over it.
  const Vec c{70, 68};
  // side mirrors the tail about x 70: the outer lower corner lands at x 106 or 34.
  for (float side : {-1.f, 1.f}) {
    std::array<Vec, 4> tail{
        {{70 + side * 8, 90}, {70 + side * 30, 86}, {70 + side * 36, 122}, {70 + side * 22, 114}}};
    icon(
        cv, {20, 80, 120, 130},
        [&](float x, float y) {
          return sdPolygon({x, y}, tail) - 1;
        },
        kPink, rgb(255, 140, 210));
  }
  auto badge = [&](float x, float y) {
    Vec d{x - c.x, y - c.y};
    // The angle drives a cosine with 14 periods, which makes 14 scallops. The radius swings
    // between 37.4 and 42.6, inside the 46 px half-size of the box passed below.
    float a = std::atan2(d.y, d.x);
    return length(d) - (40 + 2.6f * std::cos(a * 14));
  };
  icon(cv, around(c, 46, 46), badge, kCyan, rgb(246, 248, 255));
  // Shades only the lower half: alpha is 0 down to y 68, 0.3 at y 88 and reaches 0.6 at y 108.
  fill(cv, around(c, 46, 46), badge,
       [&](float, float y) { return rgb(200, 210, 240, clamp01((y - c.y) / 40) * 0.6f); });
  fillSolid(
      cv, around(c, 40, 40),
      [&](float x, float y) {
        // Taking the absolute distance turns the disc into a ring, here 2.4 px wide around radius
        // 32.
        return std::fabs(sdCircle({x, y}, c, 32)) - 1.2f;
      },
      rgb(120, 150, 210, 0.8f));
}

void iconSocial(Canvas& cv) {
  // Returns a callable that holds its own copies of head and s, so it stays valid after this
  // lambda returns.
  auto person = [](Vec head, float s) {
    return [=](float x, float y) {
      // The body is a disc cut flat by max(). At scale 1 the head ends 13 px below its centre, the
      // shoulders start at 18 and the cut is at 42, which leaves a 5 px neck gap.
      float h = sdCircle({x, y}, head, 13 * s);
      float body =
          std::max(sdCircle({x, y}, {head.x, head.y + 44 * s}, 26 * s), y - (head.y + 42 * s));
      return std::min(h, body + 0.f);
    };
  };
  auto back = person({90, 48}, 0.8f);
  icon(cv, {50, 24, 126, 100}, back, kPink, rgb(255, 160, 220));
  auto front = person({58, 52}, 1.f);
  // A dark gap keeps the front figure apart from the one behind.
  fillSolid(
      cv, {20, 26, 100, 110}, [&](float x, float y) { return front(x, y) - 4; }, kPlateBottom);
  // Painted last, inside the dark silhouette that is 4 px larger all round.
  icon(cv, {20, 30, 100, 106}, front);
}

void iconBack(Canvas& cv) {
  auto arrow = [](float x, float y) {
    std::array<Vec, 3> head{{{30, 70}, {62, 42}, {62, 98}}};
    float h = sdPolygon({x, y}, head) - 3;
    // The shaft starts at x 58, inside the head whose base is at x 62, so min() joins the two
    // without a seam.
    float shaft = sdSegment({x, y}, {58, 70}, {104, 70}) - 7;
    return std::min(h, shaft);
  };
  icon(cv, {24, 36, 112, 104}, arrow);
}

void iconWeb(Canvas& cv) {
  const Vec c{70, 70};
  auto globe = [&](float x, float y) {
    Vec p{x, y};
    // Outline, inner ellipse and equator are joined with min(). The max() with the disc clips the
    // straight lines, which would otherwise run across the whole box.
    float d = std::fabs(sdCircle(p, c, 36)) - 3;
    d = std::min(d, std::fabs(sdEllipse(p, c, 15, 36)) - 2.5f);
    d = std::min(d, std::max(std::fabs(y - c.y) - 2.5f, sdCircle(p, c, 36)));
    for (float off : {-18.f, 18.f})
      d = std::min(d, std::max(std::fabs(y - c.y - off) - 2, sdCircle(p, c, 36)));
    return d;
  };
  icon(cv, around(c, 42, 42), globe);
}

void iconVideo(Canvas& cv) {
  auto screen = [](float x, float y) { return sdBox({x, y}, {70, 70}, {38, 27}, 10); };
  icon(cv, {26, 38, 114, 102}, screen, kPink);
  // The triangle spans x 60 to 88, but its centroid is at about 69.3, so it looks centred on the
  // screen at x 70.
  std::array<Vec, 3> tri{{{60, 54}, {88, 70}, {60, 86}}};
  fillSolid(
      cv, {50, 44, 100, 96},
      [&](float x, float y) {
        return sdPolygon({x, y}, tri) - 2;
      },
      rgb(220, 40, 140));
}
}  // namespace

// The plate goes down first and the icon over it. The icons use absolute coordinates laid out
// around (70, 70), so moving the plate means moving them too. Frames 2 and 3 get no icon and
// differ only in rim colours.
void drawButton(Canvas& cv, int frame) {
  const bool pinkRim = frame == 1 || frame == 3 || frame == 6;
  plate(cv, {70, 70}, {58, 58}, 26, 3.f, pinkRim ? kPink : kCyan, pinkRim ? kViolet : kPink);
  switch (frame) {
    case 0:
      iconStore(cv);
      break;
    case 1:
      iconSocial(cv);
      break;
    case 4:
      iconBack(cv);
      break;
    case 5:
      iconWeb(cv);
      break;
    case 6:
      iconVideo(cv);
      break;
    default:
      break;  // plain plates
  }
}

void drawPause(Canvas& cv) {
  plate(cv, {50, 50}, {40, 40}, 40, 2.5f);
  // The bars sit 12 px either side of the plate's centre. The callback names its arguments px and
  // py so that x still means the bar's centre.
  for (float x : {38.f, 62.f})
    icon(cv, around({x, 50}, 10, 28), [x](float px, float py) {
      return sdBox({px, py}, {x, 50}, {6, 19}, 4);
    });
}

void drawPauseButtons(Canvas& cv) {
  // A world picture: the play view turns it half a circle, so it is stored lit from below.
  plate(cv, {280, 75}, {262, 54}, 30, 4.f, kCyan, kPink, true);
}

// Frame 1 is the second mode; other values draw the first. The knob and the label swap sides
// together: knob at x 48 with the label at 134, or knob at 172 with the label at 86.
void drawGamemodes(Canvas& cv, int frame) {
  const bool second = frame == 1;
  plate(cv, {110, 50}, {100, 38}, 38, 3.f, second ? kPink : kCyan, kViolet);
  Vec knob{second ? 172.f : 48.f, 50};
  Color kc = second ? kPink : kCyan;
  glow(
      cv, whole(cv),
      [&](float x, float y) {
        return sdCircle({x, y}, knob, 28);
      },
      kc, 4.f, 0.7f);
  fill(
      cv, whole(cv),
      [&](float x, float y) {
        return sdCircle({x, y}, knob, 28);
      },
      [&](float, float y) { return mix(mix(kc, kWhite, 0.55f), kc, clamp01((y - 22) / 56)); });
  TextLayout digit = layoutText(second ? "2" : "1", {knob.x, 50}, 28);
  fillText(cv, digit, 6, [](float, float) { return rgb(20, 12, 44); });
  TextLayout mode = layoutText("MODE", {second ? 86.f : 134.f, 50}, 20, 0.1f);
  glowText(cv, mode, 4, kc, 2.5f, 0.6f);
  fillText(cv, mode, 4, [](float, float) { return kWhite; });
}

void drawCalibra(Canvas& cv) {
  plate(cv, {70, 70}, {58, 58}, 26, 3.f, kViolet, kCyan);
  const Vec c{70, 76};
  std::array<Vec, 9> tick;
  for (int i = 0; i <= 8; ++i) {
    // Nine ticks divide 1.4 pi into eight steps of 31.5 degrees. With y growing downwards the
    // sweep runs from lower left over the top to lower right, and tick 4 lands on 1.5 pi, straight
    // up. The directions are worked out here once, not on each call of dial.
    float a = kPi * 0.8f + i * kPi * 1.4f / 8;
    tick[static_cast<size_t>(i)] = {std::cos(a), std::sin(a)};
  }
  // Points up and to the right, just past tick 5; the tip is near (85, 55).
  const Vec needle = c + Vec{std::cos(kPi * 1.7f), std::sin(kPi * 1.7f)} * 26;
  auto dial = [&](float x, float y) {
    Vec p{x, y};
    float d = sdArc(p, c, 36, kPi * 0.8f, kPi * 2.2f) - 3.5f;
    for (int i = 0; i <= 8; ++i) {
      Vec u = tick[static_cast<size_t>(i)];
      // Even ticks are 2 px longer. With their 1.8 px half-width they end at radius 31.8, just
      // short of the arc's inner edge at 32.5.
      d = std::min(d, sdSegment(p, c + u * 24, c + u * (i % 2 ? 28.f : 30.f)) - 1.8f);
    }
    d = std::min(d, sdSegment(p, c, needle) - 3);
    return std::min(d, sdCircle(p, c, 7));
  };
  icon(cv, around(c, 44, 44), dial);
  fillSolid(
      cv, around(c, 4, 4),
      [&](float x, float y) {
        return sdCircle({x, y}, c, 2.5f);
      },
      kPink);
}

// Any frame other than 0 points right. dir mirrors the x offsets about 60, so both directions
// share one set of numbers.
void drawFlecha(Canvas& cv, int frame) {
  const float dir = frame == 0 ? -1.f : 1.f;  // frame 0 points left
  auto chevron = [dir](float off, float size) {
    return [=](float x, float y) {
      // off slides the whole chevron backwards and size is half its height. Pointing right, the
      // front one has its tip at x 86 and its arm ends at 46; the back one, with off 26, has them
      // at 60 and 20.
      Vec tip{60 + dir * (26 - off), 80}, a{60 - dir * (14 + off), 80 - size},
          b{60 - dir * (14 + off), 80 + size};
      return std::min(sdSegment({x, y}, a, tip), sdSegment({x, y}, tip, b)) - 8;
    };
  };
  auto back = chevron(26, 36);
  glow(cv, whole(cv), back, kViolet, 4, 0.35f);
  fillSolid(cv, whole(cv), back, rgb(150, 104, 255, 0.45f));
  auto front = chevron(0, 48);
  glow(cv, whole(cv), front, kCyan, 5, 0.8f);
  fill(cv, whole(cv), front,
       [](float, float y) { return mix(kWhite, kCyan, clamp01((y - 32) / 96)); });
  // Adding 5 shrinks the 8 px half-width to 3, leaving a 6 px highlight along the middle of the
  // front chevron.
  fillSolid(
      cv, whole(cv), [&](float x, float y) { return front(x, y) + 5; }, rgb(255, 255, 255, 0.7f));
}

void drawDecoGamemode2(Canvas& cv) {
  // Light and grey only: the level colour tints it when drawn.
  auto ends = [](float x) { return smoothstep(0, 200, x) * smoothstep(0, 200, 720 - x); };
  // A band from y 34 to 86. Its alpha is 0.18 on the middle row and 0.10 at the edges, then
  // multiplied by the end fade, which is one half at x 100.
  fill(
      cv, whole(cv), [](float, float y) { return std::fabs(y - 60) - 26; },
      [&](float x, float y) {
        return rgb(255, 255, 255, (0.10f + 0.08f * (1 - std::fabs(y - 60) / 26)) * ends(x));
      });
  // One rail on each edge of the band: a crisp 3 px line, then a soft halo over it. The halo has
  // decayed to about 0.03 alpha where its shape stops 6 px away, so the cut hardly shows.
  for (float e : {34.f, 86.f}) {
    fill(
        cv, whole(cv), [e](float, float y) { return std::fabs(y - e) - 1.5f; },
        [&](float x, float) { return rgb(255, 255, 255, 0.95f * ends(x)); });
    fill(
        cv, whole(cv), [e](float, float y) { return std::fabs(y - e) - 6.f; },
        [&, e](float x, float y) {
          return rgb(255, 255, 255, 0.3f * std::exp(-std::fabs(y - e) / 2.5f) * ends(x));
        });
  }
  for (int i = 0; i < 18; ++i) {
    // The centres run from 60 to about 660, evenly placed about x 360. Indices 0 to 8 point right
    // and 9 to 17 point left.
    float x = 60 + i * 35.3f;
    float side = x < 360 ? 1.f : -1.f;  // chevrons point at the middle
    auto chev = [=](float px, float py) {
      Vec tip{x + side * 8, 60};
      return std::min(sdSegment({px, py}, {x - side * 8, 46}, tip),
                      sdSegment({px, py}, tip, {x - side * 8, 74})) -
             3;
    };
    // The fade is taken at the chevron's centre, so each one has a single alpha throughout.
    fillSolid(cv, around({x, 60}, 16, 20), chev, rgb(235, 235, 240, 0.55f * ends(x)));
  }
  // Painted after the chevrons because it overlaps the two innermost, centred near x 342 and 378.
  std::array<Vec, 4> gem{{{360, 36}, {384, 60}, {360, 84}, {336, 60}}};
  glow(
      cv, whole(cv),
      [&](float x, float y) {
        return sdPolygon({x, y}, gem);
      },
      kWhite, 5, 0.6f);
  fill(
      cv, around({360, 60}, 30, 30),
      [&](float x, float y) {
        return sdPolygon({x, y}, gem);
      },
      [](float, float y) { return mix(kWhite, rgb(190, 190, 200), clamp01((y - 36) / 48)); });
}

void drawEsquina(Canvas& cv) {
  // The bottom-left corner piece (the screens mirror it for the right): a chamfered bracket
  // along the left and bottom edges with circuit traces running off it. Designed with the
  // corner at the origin; `q` flips it onto the bottom row.
  auto q = [](float x, float y) { return Vec{x, 200 - y}; };
  auto bracket = [&](float x, float y) {
    Vec p = q(x, y);
    float d = sdSegment(p, {14, 190}, {14, 44});
    d = std::min(d, sdSegment(p, {14, 44}, {44, 14}));
    d = std::min(d, sdSegment(p, {44, 14}, {190, 14}));
    return d - 3.5f;
  };
  glow(cv, whole(cv), bracket, kCyan, 5, 0.7f);
  fill(cv, whole(cv), bracket, [&](float x, float y) {
    Vec p = q(x, y);
    // Colour follows x + y and goes from white near the corner to cyan, while alpha follows the
    // longer coordinate and fades from 120 to 200. At the arm end (14, 190) the mix is 0.85 cyan
    // and alpha is about 0.04, so the arms dissolve before the image edge.
    float u = clamp01((p.x + p.y) / 240);
    return withAlpha(mix(kWhite, kCyan, u), 1 - smoothstep(120, 200, std::max(p.x, p.y)));
  });
  auto traces = [&](float x, float y) {
    Vec p = q(x, y);
    // The diagonal from (34, 60) leads the vertical trace towards the horizontal one. The pieces
    // added after it form a second, separate trace.
    float d = std::min(sdSegment(p, {34, 60}, {34, 120}), sdSegment(p, {60, 34}, {130, 34}));
    d = std::min(d, std::min(sdSegment(p, {34, 60}, {56, 38}), sdSegment(p, {50, 70}, {70, 50})));
    d = std::min(d, sdSegment(p, {70, 50}, {100, 50}));
    return d - 1.6f;
  };
  glow(cv, whole(cv), traces, kPink, 3, 0.5f);
  fillSolid(cv, whole(cv), traces, rgb(255, 150, 220));
  // Small rings mark the trace ends, mostly 2 px beyond the last point so that the line meets the
  // ring. They are listed in design space and must be flipped by hand, since the box and circle
  // below take image coordinates.
  for (Vec n : {Vec{34, 122}, Vec{132, 34}, Vec{102, 50}, Vec{50, 70}}) {
    Vec at{n.x, 200 - n.y};
    fillSolid(
        cv, around(at, 8, 8),
        [at](float x, float y) {
          return std::fabs(sdCircle({x, y}, at, 4)) - 1.4f;
        },
        kWhite);
  }
}

}  // namespace kes::art
