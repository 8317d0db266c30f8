/*
 * Turns short strings into line segments that can be painted like any other distance-field shape.
 * layoutText looks each character up in a table of polylines, parses it and maps grid units to
 * pixels, giving segments and a bounding box per glyph. sdStrokes then measures the distance to
 * those segments for glowText here and the fillText template in the header. Stroke width is no
 * part of the layout: the painters subtract half the weight, so one layout can be drawn several
 * times at different weights.
 */
#include "assets/art/glyphs.hpp"

#include <array>
#include <cstdlib>

namespace kes::art {
namespace {

constexpr float kGridW = 4, kGridH = 6, kGap = 1.7f;

struct GlyphDef {
  char c;
  // A dot repeats its point, as in "2,6 2,6", to make a zero-length segment.
  const char* strokes;  // polylines "x,y x,y ...", separated by ';'
};

// y grows downwards; letters stand in x 0..4, y 0..6.
constexpr std::array<GlyphDef, 42> kGlyphs{{
    {'A', "0,6 0,2 2,0 4,2 4,6;0,4 4,4"},
    {'B', "0,0 3,0 4,1 4,2 3,3 0,3;3,3 4,4 4,5 3,6 0,6 0,0"},
    {'C', "4,0 1,0 0,1 0,5 1,6 4,6"},
    {'D', "0,0 3,0 4,1 4,5 3,6 0,6 0,0"},
    {'E', "4,0 0,0 0,6 4,6;0,3 3,3"},
    {'F', "4,0 0,0 0,6;0,3 3,3"},
    {'G', "4,1 3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,3 2,3"},
    {'H', "0,0 0,6;4,0 4,6;0,3 4,3"},
    {'I', "1,0 3,0;2,0 2,6;1,6 3,6"},
    {'J', "4,0 4,5 3,6 1,6 0,5"},
    {'K', "0,0 0,6;4,0 0,4;1.3,2.7 4,6"},
    {'L', "0,0 0,6 4,6"},
    {'M', "0,6 0,0 2,3 4,0 4,6"},
    {'N', "0,6 0,0 4,6 4,0"},
    {'O', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0"},
    {'P', "0,6 0,0 3,0 4,1 4,2 3,3 0,3"},
    {'Q', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0;2.5,4.5 4,6"},
    {'R', "0,6 0,0 3,0 4,1 4,2 3,3 0,3;2,3 4,6"},
    {'S', "4,1 3,0 1,0 0,1 0,2 1,3 3,3 4,4 4,5 3,6 1,6 0,5"},
    {'T', "0,0 4,0;2,0 2,6"},
    {'U', "0,0 0,5 1,6 3,6 4,5 4,0"},
    {'V', "0,0 2,6 4,0"},
    {'W', "0,0 1,6 2,3 3,6 4,0"},
    {'X', "0,0 4,6;4,0 0,6"},
    {'Y', "0,0 2,3 4,0;2,3 2,6"},
    {'Z', "0,0 4,0 0,6 4,6"},
    {'0', "1,0 3,0 4,1 4,5 3,6 1,6 0,5 0,1 1,0;3,1.5 1,4.5"},
    {'1', "1,1 2,0 2,6;1,6 3,6"},
    {'2', "0,1 1,0 3,0 4,1 4,2 0,6 4,6"},
    {'3', "0,0 4,0 2,2.5 3,2.5 4,3.5 4,5 3,6 1,6 0,5"},
    {'4', "3,6 3,0 0,4 4,4"},
    {'5', "4,0 0,0 0,3 3,3 4,4 4,5 3,6 0,6"},
    {'6', "3,0 1,0 0,1 0,5 1,6 3,6 4,5 4,4 3,3 0,3"},
    {'7', "0,0 4,0 1.5,6"},
    {'8', "1,3 0,2 0,1 1,0 3,0 4,1 4,2 3,3 1,3 0,4 0,5 1,6 3,6 4,5 4,4 3,3"},
    {'9', "4,3 1,3 0,2 0,1 1,0 3,0 4,1 4,5 3,6 1,6"},
    {'!', "2,0 2,4;2,6 2,6"},
    {'-', "1,3 3,3"},
    {'.', "2,6 2,6"},
    {'\'', "2,0 2,1.5"},
    {'_', "0,6.6 4,6.6"},
    {':', "2,1.8 2,1.8;2,4.6 2,4.6"},
}};

// Lower case is folded to capitals. A space, or anything else outside the table, gives null, which
// layoutText treats as a blank advance.
const GlyphDef* findGlyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const GlyphDef& g : kGlyphs)
    if (g.c == c) return &g;
  return nullptr;
}

// Expects well-formed pairs with one comma between x and y. "0,0 4,0;2,0 2,6" gives two lines of
// two points each.
std::vector<std::vector<Vec>> parse(const char* s) {
  std::vector<std::vector<Vec>> lines(1);
  while (*s) {
    if (*s == ';') {
      lines.emplace_back();
      ++s;
      continue;
    }
    if (*s == ' ') {
      ++s;
      continue;
    }
    char* end = nullptr;
    float x = std::strtof(s, &end);
    s = end + 1;  // skip ','
    float y = std::strtof(s, &end);
    s = end;
    lines.back().push_back({x, y});
  }
  return lines;
}

}  // namespace

// Each character advances 5.7 grid units and the last gap is dropped: "OK" at cap 60 is (2 * 5.7 -
// 1.7) * 10 = 97 px. The result is proportional to cap, which drawSms relies on.
float textWidth(std::string_view text, float cap) {
  if (text.empty()) return 0;
  float u = cap / kGridH;
  return (text.size() * (kGridW + kGap) - kGap) * u;
}

TextLayout layoutText(std::string_view text, Vec centre, float cap, float slant) {
  TextLayout out;
  float u = cap / kGridH;
  float left = centre.x - textWidth(text, cap) * 0.5f, top = centre.y - cap * 0.5f;
  for (size_t i = 0; i < text.size(); ++i) {
    const GlyphDef* g = findGlyph(text[i]);
    if (!g) continue;
    float ox = left + i * (kGridW + kGap) * u;
    GlyphStrokes gs;
    // The slant shift is zero on the baseline (y 6) and slant * cap at the top (y 0). Centring
    // ignores it, so slanted words lean to the right of the centre.
    auto map = [&](Vec v) { return Vec{ox + v.x * u + slant * (kGridH - v.y) * u, top + v.y * u}; };
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    for (const auto& line : parse(g->strokes)) {
      for (size_t k = 0; k < line.size(); ++k) {
        // The last point pairs with itself so that it still counts towards the box; it adds a
        // segment only when it is the line's single point.
        Vec a = map(line[k]), b = map(line[k + 1 < line.size() ? k + 1 : k]);
        if (k + 1 < line.size() || line.size() == 1) gs.segs.push_back({a, b});
        minX = std::min(minX, a.x), maxX = std::max(maxX, a.x);
        minY = std::min(minY, a.y), maxY = std::max(maxY, a.y);
      }
    }
    gs.box = {static_cast<int>(std::floor(minX)), static_cast<int>(std::floor(minY)),
              static_cast<int>(std::ceil(maxX)) + 1, static_cast<int>(std::ceil(maxY)) + 1};
    out.glyphs.push_back(std::move(gs));
  }
  return out;
}

float sdStrokes(Vec p, const std::vector<Segment>& segs) {
  float d = 1e9f;
  for (const Segment& s : segs) d = std::min(d, sdSegment(p, s.a, s.b));
  return d;
}

void glowText(Canvas& cv, const TextLayout& t, float weight, Color c, float radius,
              float strength) {
  // The margin grows with the glow radius as well as the stroke: weight 4 and radius 2.5 give 4 +
  // 10 + 2 = 16 px.
  int m = static_cast<int>(weight + radius * 4) + 2;
  for (const GlyphStrokes& g : t.glyphs)
    glow(
        cv, {g.box.x0 - m, g.box.y0 - m, g.box.x1 + m, g.box.y1 + m},
        [&](float x, float y) {
          return sdStrokes({x, y}, g.segs) - weight * 0.5f;
        },
        c, radius, strength);
}

}  // namespace kes::art
