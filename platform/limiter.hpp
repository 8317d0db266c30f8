#pragma once
// The output stage of every mix: a peak limiter without look-ahead, so it adds no latency to
// the play clock. Below the threshold it leaves every sample exactly as it was; a sample that
// would pass it sets the gain so that it lands on the threshold, and the gain then recovers
// smoothly. Channels share one gain, so the image does not move.
namespace kes {

class Limiter {
 public:
  // -1 dBFS: the loudest sample the limiter lets out, in full-scale units.
  static constexpr float kThreshold = 0.89125094f;

  explicit Limiter(int sampleRate = 44100, float releaseMs = 80.0f);

  // Limits `frames` frames of `channels` interleaved samples in place.
  void process(float* interleaved, int frames, int channels);
  // One mono sample.
  float process(float x);
  // The gain applied to the last sample (1 = untouched).
  float gain() const { return gain_; }

 private:
  float gain_ = 1.0f;
  float recover_;  // share of the remaining reduction kept per frame
};

}  // namespace kes
