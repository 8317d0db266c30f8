/*
 * Keeps audio under a threshold with one gain per frame, shared by all channels so their balance
 * holds; it drops at once and recovers gradually.
 */
#include "platform/limiter.hpp"

#include <algorithm>
#include <cmath>

namespace kes {

// The distance to unity shrinks to about 37 % per release time: 100 ms at 48000 Hz is 4800 frames.
Limiter::Limiter(int sampleRate, float releaseMs)
    : recover_(std::exp(-1.0f / (std::max(1.0f, releaseMs) * 0.001f *
                                 static_cast<float>(std::max(1, sampleRate))))) {}

void Limiter::process(float* interleaved, int frames, int channels) {
  for (int f = 0; f < frames; ++f) {
    float* s = interleaved + static_cast<long>(f) * channels;
    float peak = 0;
    for (int c = 0; c < channels; ++c) peak = std::max(peak, std::fabs(s[c]));
    if (gain_ < 1.0f) {
      gain_ = 1.0f - (1.0f - gain_) * recover_;
      // Within 0.01 dB of unity is unity: after a peak, quiet passages soon come out bit for bit.
      if (gain_ > 0.999f) gain_ = 1.0f;
    }
    // A peak of twice the threshold sets the gain to 0.5 within its own frame, without look-ahead.
    // The negated test also catches infinity times a zero gain, which is NaN.
    if (!(peak * gain_ <= kThreshold)) {
      gain_ = std::isfinite(peak) ? kThreshold / peak : 0.0f;
    }
    if (gain_ == 1.0f) continue;
    for (int c = 0; c < channels; ++c) s[c] = std::clamp(s[c] * gain_, -kThreshold, kThreshold);
  }
}

float Limiter::process(float x) {
  process(&x, 1, 1);
  return x;
}

}  // namespace kes
