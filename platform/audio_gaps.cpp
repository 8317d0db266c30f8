/*
 * Counts stretches of all-zero frames inside interleaved samples, leaving out the silence before
 * the first sounding frame and after the last.
 */
#include "platform/audio_gaps.hpp"

namespace kes {

AudioGaps findAudioGaps(std::span<const std::int16_t> samples, int channels, int minFrames) {
  AudioGaps g;
  if (channels <= 0) return g;
  const std::size_t ch = static_cast<std::size_t>(channels);
  const std::size_t frames = samples.size() / ch;
  auto silent = [&](std::size_t f) {
    for (std::size_t c = 0; c < ch; ++c)
      if (samples[f * ch + c] != 0) return false;
    return true;
  };
  std::size_t first = 0;
  while (first < frames && silent(first)) ++first;
  // Wholly silent input ends with last equal to first, so nothing is counted.
  std::size_t last = frames;
  while (last > first && silent(last - 1)) --last;
  std::int64_t run = 0;
  for (std::size_t f = first; f < last; ++f) {
    if (silent(f)) {
      ++run;
      continue;
    }
    // Frame last - 1 sounds, so no run is left open; past kWhere entries only the totals grow.
    if (run >= minFrames) {
      ++g.count;
      g.frames += run;
      if (g.where.size() < AudioGaps::kWhere)
        g.where.push_back({static_cast<std::int64_t>(f) - run, run});
    }
    run = 0;
  }
  return g;
}

}  // namespace kes
