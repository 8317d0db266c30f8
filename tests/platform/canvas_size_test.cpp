/*
 * Checks how a page's CSS size and device pixel ratio become a canvas size in pixels: a table pins
 * exact results, including bad ratios and an empty page, and a second test checks only the
 * proportions.
 */
#include "platform/web/canvas_size.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kes::web {
namespace {

struct Case {
  const char* what;
  double cssWidth, cssHeight, ratio;
  int width, height;
};

TEST(CanvasPixels, SharpAsTheScreenButNeverPastTheGamesSize) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Worked through for the desktop window: the 720 x 1600 game fits 1920 x 1000 at min(1920/720,
  // 1000/1600) = 0.625 CSS pixels per game pixel, so the ratio is capped at 1/0.625 = 1.6, giving
  // 3072 x 1600.
  const Case cases[] = {
      {"a phone at ratio 2.6: the game's own size, not 1082 x 2402", 412, 915, 2.625, 720, 1600},
      {"a ratio-1 phone smaller than the game: every device pixel", 360, 800, 1, 360, 800},
      {"ratio 1.5 on a small screen stays under the game's size", 360, 800, 1.5, 540, 1200},
      {"a wide desktop window: its height letterboxes the game", 1920, 1000, 2, 3072, 1600},
      {"a window taller than the game at ratio 1 is scaled up by CSS", 900, 2000, 1, 720, 1600},
      {"a landscape phone at ratio 5: the strip is the game's height", 915, 412, 5, 3553, 1600},
      {"no ratio reported counts as 1", 412, 915, 0, 412, 915},
      {"a ratio that is not a number counts as 1", 412, 915, nan, 412, 915},
      {"an empty page counts as one CSS pixel", 0, 0, 2, 2, 2},
  };
  for (const Case& c : cases) {
    const CanvasPixels p = canvasPixels(c.cssWidth, c.cssHeight, c.ratio);
    EXPECT_EQ(p.width, c.width) << c.what;
    EXPECT_EQ(p.height, c.height) << c.what;
  }
}

TEST(CanvasPixels, KeepsThePagesShapeSoTouchesMapAsBefore) {
  for (double ratio : {1.0, 1.75, 2.625, 4.0}) {
    const CanvasPixels p = canvasPixels(412, 915, ratio);
    // Rounding to whole pixels moves the shape a little: 720/1600 is 0.4500 against 412/915 =
    // 0.4503.
    EXPECT_NEAR(static_cast<double>(p.width) / p.height, 412.0 / 915.0, 0.002) << ratio;
  }
}

}  // namespace
}  // namespace kes::web
