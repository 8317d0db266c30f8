#pragma once
// The ten level motifs, shared by the play backgrounds and the song covers. Each paints
// over a dark base in the level's colour; `k` is the strength (low behind the lanes).
#include "assets/art/raster.hpp"

namespace kes::art {

// The level colours, levels 1..10 at index 0..9.
Color levelColor(int level);
void paintBase(Canvas& cv, Color col);
void paintMotif(Canvas& cv, int level, Color col, float k);

template <class F>
void paintAll(Canvas& cv, F f, Blend mode = Blend::Over) {
  fill(
      cv, whole(cv), [](float, float) { return -1.f; }, f, 1.f, mode);
}
// Coverage of a line `w` px wide at distance d from its centre.
inline float lineCover(float d, float w) { return clamp01(w * 0.5f + 0.5f - std::fabs(d)); }

}  // namespace kes::art
