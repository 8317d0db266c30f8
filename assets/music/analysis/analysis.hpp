#pragma once
// Measuring sound by its figures: spectra (kissfft), loudness by EBU R128 (libebur128), peaks and
// DC, spectral-flux onsets, chroma. The chart tool and the tests share it, so what `music-stats`
// prints is what the tests hold.
#include <array>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/sounds.hpp"

namespace kes::analysis {

// A complex FFT of one size (a power of two, at least 2), planned once, over kissfft.
class Fft {
 public:
  explicit Fft(int size);
  ~Fft();
  Fft(Fft&&) noexcept;
  Fft& operator=(Fft&&) noexcept;
  int size() const { return n_; }
  // In place, forward (e^-i).
  void transform(std::vector<std::complex<float>>& a) const;
  // Squared magnitudes of bins 0..size/2 of a real frame of `size` samples.
  void powerOfReal(const float* frame, std::vector<float>& power) const;
  // The same for two real frames at once, in one transform.
  void powerOfTwoReal(const float* a, const float* b, std::vector<float>& powerA,
                      std::vector<float>& powerB) const;

 private:
  struct Plan;  // kissfft's plan and its buffers
  int n_;
  std::unique_ptr<Plan> plan_;
};

// Integrated loudness (LUFS) of one channel: K-weighting, 400 ms blocks overlapping by 75 %,
// the absolute gate at -70 and the relative gate 10 LU under the ungated level. A sound too
// short for one block, or silent, gives -70.
double loudnessLufs(const Pcm& pcm);
// Largest sample magnitude in dBFS (-inf for silence; 0 dBFS is a full-scale sample).
double peakDbfs(const Pcm& pcm);
// The mean sample value (DC) in dBFS; -inf when it is exactly zero.
double dcDbfs(const Pcm& pcm);
// Share of the sound's energy in frequencies above `hz`.
double energyShareAbove(const Pcm& pcm, double hz);
// Mean magnitude of the last `frames` samples against the whole sound's: a fade ends near 0.
double tailLevel(const Pcm& pcm, std::size_t frames);

// Onsets of the mix by spectral flux, in samples: log-compressed spectra of 512-sample frames
// every 128 samples (300 Hz - 12 kHz), the positive change summed over bins, and the peaks
// that stand above the local mean.
std::vector<std::int64_t> onsets(const Pcm& pcm);
// The flux curve the onsets are picked from, one value every kFluxHop samples.
inline constexpr int kFluxHop = 128;
std::vector<float> spectralFlux(const Pcm& pcm);
// Share of `due` (sorted sample times) that have an onset within `tolerance` samples.
double shareHeard(const std::vector<std::int64_t>& onsets, const std::vector<std::int64_t>& due,
                  std::int64_t tolerance);

// Energy per pitch class (C = 0) of 100 Hz - 2 kHz over the whole sound, summing to 1.
using Chroma = std::array<double, 12>;
Chroma chroma(const Pcm& pcm);
// Pearson correlation of two chroma vectors.
double correlation(const Chroma& a, const Chroma& b);

}  // namespace kes::analysis
