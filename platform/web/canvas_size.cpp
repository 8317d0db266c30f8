/*
 * Picks the lower of two scales, the screen's and the game's, and applies it to both sides of the
 * page area.
 */
#include "platform/web/canvas_size.hpp"

#include <algorithm>
#include <cmath>

namespace kes::web {

namespace {
constexpr double kGameWidth = 720, kGameHeight = 1600;
}  // namespace

CanvasPixels canvasPixels(double cssWidth, double cssHeight, double pixelRatio) {
  const auto sane = [](double v, double fallback) {
    return std::isfinite(v) && v > 0 ? v : fallback;
  };
  const double w = sane(cssWidth, 1), h = sane(cssHeight, 1);
  const double ratio = sane(pixelRatio, 1);
  // CSS pixels per game pixel of the letterboxed picture.
  const double fit = std::min(w / kGameWidth, h / kGameHeight);
  // A 360 x 800 page at ratio 3 has fit 0.5, so scale is 2 and the canvas 720 x 1600.
  const double scale = std::min(ratio, 1.0 / fit);
  const auto pixels = [](double v) {
    return static_cast<int>(std::clamp(std::lround(v), 1L, 16384L));
  };
  return {pixels(w * scale), pixels(h * scale)};
}

}  // namespace kes::web
