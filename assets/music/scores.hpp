#pragma once
// The recipes of every sound: the ten level tracks (from each level's song grid and chart),
// the three jingles and the three effects.
#include "assets/music/synth.hpp"

namespace kes::music {

// Samples per tick at the default calibration: a chart time t sounds at t * 735 samples.
inline constexpr std::int64_t kSamplesPerTick = kSampleRate / 60;

// The score of sound `index` (0-15); `clicks` adds a click on every chart note of a level track.
synth::Score scoreOf(int index, bool clicks = false);
// Frames of sound `index`, known from the recipe alone (0 outside 0-15).
std::int64_t framesOf(int index);
// The level whose track is `index` (0 for jingles and effects).
int levelOfSound(int index);

}  // namespace kes::music
