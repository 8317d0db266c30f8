#pragma once
// The 720 x 1600 logical screen fitted into a window of any size: scaled to fit, centred,
// with bars on the two other sides. Maps window points (mouse, fingers) to screen points.
#include "platform/types.hpp"

namespace kes {

struct Letterbox {
  double windowWidth = 720, windowHeight = 1600;
  double logicalWidth = 720, logicalHeight = 1600;

  double scale() const;
  // Where the logical screen lies in the window.
  Rect viewport() const;
  // A window point to a logical screen point (points in the bars land outside 0..720/1600).
  Point toLogical(double windowX, double windowY) const;
  // A finger position, normalised 0..1 over the window, to a logical screen point.
  Point fromNormalized(double nx, double ny) const;
};

}  // namespace kes
