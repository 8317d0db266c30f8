#pragma once
// How many pixels the page's canvas holds. Drawing at the screen's full pixel ratio costs a
// phone up to five times the game's own 720 x 1600 pixels a frame for no picture the game has;
// the canvas holds at most the game's size (its letterboxed part), and CSS scales it to the
// page. Plain C++, so that it is tested everywhere.

namespace kes::web {

struct CanvasPixels {
  int width = 0, height = 0;
};

// The canvas's pixels for a page area of cssWidth x cssHeight CSS pixels on a screen of
// `pixelRatio` device pixels per CSS pixel: as sharp as the screen, but the 720 x 1600 game
// it letterboxes never past its own size. Nonsense sizes or ratios give at least 1 x 1.
CanvasPixels canvasPixels(double cssWidth, double cssHeight, double pixelRatio);

}  // namespace kes::web
