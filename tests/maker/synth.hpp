#pragma once
// Sounds for the chart maker's tests, made here: drums and tones at known moments.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kes::maker::test {

inline constexpr double kTwoPi = 6.283185307179586;

// A small generator of our own, so the noise is the same on every platform.
struct Lcg {
  std::uint64_t state = 0x9e3779b97f4a7c15ull;
  float next() {  // in [-1, 1)
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<float>(static_cast<double>(state >> 40) / 8388608.0 - 1.0);
  }
};

struct Track {
  int rate = 44100;
  std::vector<float> samples;
  explicit Track(double seconds, int r = 44100)
      : rate(r), samples(static_cast<std::size_t>(seconds * r), 0.0f) {}
  // A kick: a falling sine with a fast decay.
  void kick(double at, float gain = 0.8f) {
    add(at, 0.25, [&](double t) {
      return gain * std::sin(kTwoPi * (50 + 80 * std::exp(-t * 40)) * t) * std::exp(-t * 12);
    });
  }
  // A hat or snare: noise with a short decay.
  void noise(double at, double decay, float gain) {
    Lcg g;
    g.state += static_cast<std::uint64_t>(at * 1000);
    add(at, 0.2, [&](double t) { return gain * g.next() * std::exp(-t * decay); });
  }
  // A plucked tone with two harmonics.
  void tone(double at, double hz, double length, float gain = 0.3f) {
    add(at, length, [&](double t) {
      // A short attack, a decay, and a 20 ms release so the end is no click.
      const double env = std::min({1.0, t * 400, (length - t) * 50}) * std::exp(-t * 5);
      return gain * env * (std::sin(kTwoPi * hz * t) + 0.4 * std::sin(kTwoPi * 2 * hz * t));
    });
  }
  template <class F>
  void add(double at, double length, F f) {
    const auto from = static_cast<std::size_t>(at * rate);
    const auto n = static_cast<std::size_t>(length * rate);
    for (std::size_t i = 0; i < n && from + i < samples.size(); ++i)
      samples[from + i] += static_cast<float>(f(static_cast<double>(i) / rate));
  }
  std::vector<std::int16_t> pcm16() const {
    std::vector<std::int16_t> out(samples.size());
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767));
    return out;
  }
};

}  // namespace kes::maker::test
