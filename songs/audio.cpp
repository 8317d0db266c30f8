#include "songs/audio.hpp"

#include <algorithm>
#include <cmath>

namespace kes {

Pcm mixStems(const Pcm* const* stems, std::size_t count) {
  Pcm out;
  if (count == 0) return out;
  if (count == 1) return *stems[0];
  std::size_t frames = 0;
  for (std::size_t i = 0; i < count; ++i) frames = std::max(frames, stems[i]->samples.size());
  // Summed as integers, then scaled down only where the sum would clip: quiet stems keep their
  // level, loud ones are not distorted.
  std::vector<std::int32_t> sum(frames, 0);
  for (std::size_t i = 0; i < count; ++i)
    for (std::size_t f = 0; f < stems[i]->samples.size(); ++f) sum[f] += stems[i]->samples[f];
  std::int32_t peak = 0;
  for (const std::int32_t v : sum) peak = std::max(peak, std::abs(v));
  const double scale = peak > 32767 ? 32767.0 / peak : 1.0;
  out.samples.resize(frames);
  for (std::size_t f = 0; f < frames; ++f)
    out.samples[f] = static_cast<std::int16_t>(std::lround(sum[f] * scale));
  return out;
}

}  // namespace kes
