/*
 * Turns window and finger positions into logical points through one uniform scale and one centred
 * rectangle.
 */
#include "platform/sdl/letterbox.hpp"

#include <algorithm>

namespace kes {

double Letterbox::scale() const {
  // A size of zero or less gives 1, so toLogical can divide by it.
  if (windowWidth <= 0 || windowHeight <= 0 || logicalWidth <= 0 || logicalHeight <= 0) return 1;
  return std::min(windowWidth / logicalWidth, windowHeight / logicalHeight);
}

Rect Letterbox::viewport() const {
  double s = scale();
  double w = logicalWidth * s, h = logicalHeight * s;
  // A 1080 x 1920 window gives scale 1.2, width 864 and left 108.
  double left = (windowWidth - w) / 2, top = (windowHeight - h) / 2;
  return {left, top, left + w, top + h};
}

Point Letterbox::toLogical(double windowX, double windowY) const {
  Rect v = viewport();
  double s = scale();
  return {(windowX - v.left) / s, (windowY - v.top) / s};
}

Point Letterbox::fromNormalized(double nx, double ny) const {
  return toLogical(nx * windowWidth, ny * windowHeight);
}

}  // namespace kes
