#pragma once
// What the chart maker hears: an onset function over four bands, the onsets picked from it,
// the beat grid, and a pitch for any moment. Internal to the maker.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/music/analysis/analysis.hpp"

namespace kes::maker {

// Arithmetic that gives the same bits on every platform: only + - * / and sqrt, which IEEE
// rounds exactly everywhere (the C library's log and cos differ in their last bits).
double log2Exact(double x);  // x > 0
double cosExact(double x);

// Where the samples come from, at the working rate: a mono or stereo input averaged down by
// `decimate`, as the mid (L+R) or, where the channels cancel, the side (L-R).
struct Source {
  const float* mono = nullptr;
  const std::int16_t* pcm16 = nullptr;
  int channels = 1;
  std::size_t frames = 0;  // of the input
  int decimate = 1;
  bool side = false;
  double workRate = 0;
  std::size_t workFrames() const { return frames / static_cast<std::size_t>(decimate); }
  float at(std::size_t i) const;  // working-rate sample i < workFrames()
};

inline constexpr int kBands = 4;  // lows, low mids, high mids, highs

struct Features {
  double hopSeconds = 0;                            // frame k is centred at k * hopSeconds
  std::vector<float> odf;                           // onset function, normalised so its mean is 1
  std::vector<std::array<float, kBands>> bandFlux;  // each band's flux over its own mean
  std::vector<float> level;  // frame energy in dB (full scale 0), DC left out
  // How much the whole spectrum rises, heard through a long window (about 0.1 s) every 23 ms:
  // a note that starts stands out there, a click or a hi-hat over a held chord much less.
  double attackHopSeconds = 0;  // attack value k is the rise from frame k - 1 to k
  std::vector<float> attack;    // mean 1
  // The pitch classes sounding in each long window (C to B, unit length; zero in silence).
  std::vector<std::array<float, 12>> chroma;
};

// The four-band log-spectral flux (each bin against the largest of its neighbours a frame
// before, so a vibrato is not an onset) of frames of about 23 ms every 5.8 ms.
Features analyse(const Source& src);

struct Onset {
  std::int64_t frame;
  double seconds;
  float strength;  // peak height over the local mean
  int band;        // the band that moved most
};
// Peaks of the onset function that stand above its moving mean, at least 30 ms apart.
std::vector<Onset> pickOnsets(const Features& f);

struct Beats {
  std::vector<double> times;  // seconds, rising
  double tempo = 0;           // median beats per minute; 0 when no beat was found
};
// Tempo by the onset function's autocorrelation, then the beats by dynamic programming
// (each beat the best of the onset function and a steady step), so the tempo may drift.
Beats trackBeats(const Features& f);

// The pitch of a moment: log2 of the strongest frequency between 100 Hz and 2 kHz in the
// 90 ms from `seconds` on; 0 when nothing sounds.
class PitchProbe {
 public:
  explicit PitchProbe(const Source& src);
  double at(double seconds);

 private:
  static constexpr int kN = 2048;
  const Source& src_;
  analysis::Fft fft_;
  std::vector<float> window_, frame_, power_;
};

}  // namespace kes::maker
