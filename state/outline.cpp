/*
 * Outlines text by drawing shifted copies first and the text itself over them, and sets the state
 * that text is drawn with.
 */
#include "state/outline.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kes {

void draw_text_outline(DrawList& dl, double x, double y, const std::string& text, double thickness,
                       Color outline, int copies, double xscale, double yscale, double angle) {
  std::string s = text;
  std::replace(s.begin(), s.end(), '#', '\n');
  // At least one copy, or the step below would divide by zero.
  copies = std::max(1, copies);
  const Color saved = dl.state.color;
  dl.state.color = outline;
  const double step = 360.0 / copies;
  // Counting copies (not comparing angles) gives exactly `copies` of them despite rounding.
  for (int i = 0; i < copies; ++i) {
    double a = (45.0 + i * step) * std::numbers::pi / 180.0;
    // Screen y grows downwards, hence the minus. Four copies fall on the diagonals; with thickness
    // 2 each is about 1.41 off both ways.
    dl.text(x + thickness * std::cos(a), y - thickness * std::sin(a), s, xscale, yscale, angle);
  }
  dl.state.color = saved;
  dl.text(x, y, s, xscale, yscale, angle);
}

void setCentredText(DrawList& dl, double alpha) {
  dl.state.font = Font::Down_Hill;
  dl.state.halign = HAlign::Center;
  dl.state.valign = VAlign::Middle;
  dl.state.color = kWhite;
  dl.state.alpha = alpha;
}

}  // namespace kes
