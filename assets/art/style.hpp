#pragma once
// The house style: neon light on deep ink, rounded glassy plates with a cyan-to-pink rim,
// white icons with a soft halo. Shared pieces of the recipes live here.
#include "assets/art/raster.hpp"

namespace kes::art {

inline const Color kInk = rgb(9, 7, 22);
inline const Color kPlateTop = rgb(40, 30, 86);
inline const Color kPlateBottom = rgb(14, 10, 36);
inline const Color kCyan = rgb(84, 232, 255);
inline const Color kPink = rgb(255, 84, 196);
inline const Color kViolet = rgb(150, 104, 255);
inline const Color kGold = rgb(255, 214, 112);
inline const Color kWhite = rgb(255, 255, 255);

// A rounded glass plate with a gradient rim and an outer halo. A `turned` plate is lit from
// its bottom row, for world pictures that the play view shows upside down.
void plate(Canvas& cv, Vec c, Vec half, float radius, float haloRadius, Color rimA = kCyan,
           Color rimB = kPink, bool turned = false);
// A white shape with a coloured halo: the look of every icon.
template <class Sdf>
void icon(Canvas& cv, Bounds b, Sdf sdf, Color halo = kCyan, Color body = kWhite) {
  glow(cv, {b.x0 - 16, b.y0 - 16, b.x1 + 16, b.y1 + 16}, sdf, halo, 4.f, 0.55f);
  fillSolid(cv, {b.x0 - 2, b.y0 - 2, b.x1 + 2, b.y1 + 2}, sdf, body);
}
// Distance to an arc of radius r around c from angle a0 to a1 (radians, y down, a0 < a1).
float sdArc(Vec p, Vec c, float r, float a0, float a1);
// Distance to the ellipse outline with half axes (rx, ry), signed, approximate.
float sdEllipse(Vec p, Vec c, float rx, float ry);

// Per-sprite recipes; each paints one frame on a canvas of the frame's size.
void drawNota(Canvas& cv);
void drawSms(Canvas& cv, int frame);
void drawSms2(Canvas& cv, int frame);
void drawLinea(Canvas& cv);
void drawLinea2(Canvas& cv);
void drawOjo(Canvas& cv);
void drawDivisor(Canvas& cv);
void drawBala(Canvas& cv);
void drawTouchTecla(Canvas& cv);
void drawVida(Canvas& cv);
void drawPause(Canvas& cv);
void drawPauseButtons(Canvas& cv);
void drawButton(Canvas& cv, int frame);
void drawGamemodes(Canvas& cv, int frame);
void drawCalibra(Canvas& cv);
void drawFlecha(Canvas& cv, int frame);
void drawDecoGamemode2(Canvas& cv);
void drawEsquina(Canvas& cv);
void drawLogo(Canvas& cv);
void drawBackground(Canvas& cv, int frame);
void drawCreadorBg(Canvas& cv);
void drawPortada(Canvas& cv, int frame);
void drawPortada2(Canvas& cv, int frame);

}  // namespace kes::art
