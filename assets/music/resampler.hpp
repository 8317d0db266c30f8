#pragma once
// A windowed-sinc rate change, one output frame at a time, for the WAV reader: whole sounds
// (resample()), files decoded a block at a time, and replacement tracks streamed as they play.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <numeric>
#include <vector>

namespace kes {

// Kaiser window shape: I0 of the window's argument.
inline double besselI0(double x) {
  double sum = 1, term = 1;
  for (int k = 1; k < 50; ++k) {
    term *= (x / (2 * k)) * (x / (2 * k));
    sum += term;
    if (term < sum * 1e-12) break;
  }
  return sum;
}

// The windowed-sinc kernel of a rate change, output frame by output frame: which input frame
// its taps start at and their weights. Shared by resample() and the block-wise decode, so both
// give the same samples.
class Resampler {
 public:
  Resampler(int fromRate, int toRate, long long inFrames) {
    // Cut-off in cycles per input sample: just under the lower Nyquist frequency, so that what
    // the output cannot hold is taken out instead of folding back as aliases.
    const double ratio = static_cast<double>(toRate) / fromRate;
    cutoff_ = 0.5 * std::min(1.0, ratio) * 0.94;
    half_ = static_cast<int>(std::ceil(kZeroCrossings / (2 * cutoff_)));
    taps_ = 2 * half_;
    norm_ = besselI0(kBeta);
    // Output i sits at input position i * step / phases exactly (a ratio of whole numbers), so
    // the kernel takes one of `phases` shapes; each is made once, unless there are too many.
    const long long g = std::gcd(fromRate, toRate);
    phases_ = toRate / g;
    step_ = fromRate / g;
    outFrames_ = static_cast<std::size_t>((inFrames * phases_ + step_ - 1) / step_);
    // A table of every phase pays only when most phases are used, and stays a few MB.
    cached_ = phases_ * taps_ <= (1 << 22) && phases_ <= static_cast<long long>(outFrames_);
    table_.resize(cached_ ? static_cast<std::size_t>(phases_ * taps_) : 0);
    scratch_.resize(static_cast<std::size_t>(taps_));
    if (cached_)
      for (long long p = 0; p < phases_; ++p)
        shape(p, &table_[static_cast<std::size_t>(p * taps_)]);
  }
  std::size_t outFrames() const { return outFrames_; }
  int taps() const { return taps_; }
  // Every kernel shape is in a table: cheap enough for the audio thread.
  bool cached() const { return cached_; }
  std::size_t tableBytes() const { return table_.size() * sizeof(float); }
  long long firstInput(std::size_t i) const {
    return static_cast<long long>(i) * step_ / phases_ - half_ + 1;
  }
  // The weights of output i's taps (valid until the next call).
  const float* kernel(std::size_t i) {
    const long long phase = static_cast<long long>(i) * step_ % phases_;
    if (cached_) return &table_[static_cast<std::size_t>(phase * taps_)];
    shape(phase, scratch_.data());
    return scratch_.data();
  }

 private:
  static constexpr int kZeroCrossings = 20;  // each side: the sharpness of the transition band
  static constexpr double kBeta = 9.0;       // the window: about 90 dB of stop-band rejection
  double weight(double t) const {
    const double u = t / half_;
    if (u <= -1 || u >= 1) return 0.0;
    const double w = besselI0(kBeta * std::sqrt(1 - u * u)) / norm_;
    const double x = 2 * cutoff_ * t;
    const double sinc = x == 0 ? 1 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    return 2 * cutoff_ * sinc * w;
  }
  void shape(long long phase, float* out) const {
    const double frac = static_cast<double>(phase) / static_cast<double>(phases_);
    for (int m = 0; m < taps_; ++m) out[m] = static_cast<float>(weight(frac - (m - half_ + 1)));
  }
  double cutoff_ = 0, norm_ = 1;
  int half_ = 0, taps_ = 0;
  long long phases_ = 1, step_ = 1;
  std::size_t outFrames_ = 0;
  bool cached_ = false;
  std::vector<float> table_, scratch_;
};

}  // namespace kes
