// The measuring tools themselves, on sounds whose figures are known.
#include "assets/music/analysis/analysis.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace kes::analysis {
namespace {

constexpr double kTwoPi = 6.283185307179586;

Pcm sine(double hz, double dbfs, double seconds, double phase = 0) {
  Pcm p;
  const double a = std::pow(10.0, dbfs / 20.0) * 32767.0;
  p.samples.resize(static_cast<std::size_t>(seconds * kSampleRate));
  for (std::size_t i = 0; i < p.samples.size(); ++i)
    p.samples[i] =
        static_cast<std::int16_t>(std::lround(a * std::sin(kTwoPi * hz * i / kSampleRate + phase)));
  return p;
}

TEST(Analysis, FftFindsATonesBinAndKeepsItsEnergy) {
  const Fft fft(1024);
  std::vector<std::complex<float>> a(1024);
  double timeEnergy = 0;
  for (int i = 0; i < 1024; ++i) {
    a[i] = static_cast<float>(std::cos(kTwoPi * 37 * i / 1024) +
                              0.5 * std::sin(kTwoPi * 200 * i / 1024));
    timeEnergy += std::norm(a[i]);
  }
  fft.transform(a);
  double freqEnergy = 0;
  for (auto& v : a) freqEnergy += std::norm(v);
  EXPECT_NEAR(freqEnergy / 1024, timeEnergy, timeEnergy * 1e-4);  // Parseval
  EXPECT_NEAR(std::abs(a[37]), 512, 0.5);
  EXPECT_NEAR(std::abs(a[200]), 256, 0.5);
  EXPECT_LT(std::abs(a[100]), 0.01);
  // Two real frames in one transform give each frame's own spectrum.
  std::vector<float> x(1024), y(1024), px, py, qx, qy;
  for (int i = 0; i < 1024; ++i) {
    x[i] = static_cast<float>(std::sin(kTwoPi * 5 * i / 1024) + 0.1 * i / 1024);
    y[i] = static_cast<float>(std::cos(kTwoPi * 300 * i / 1024) * (i % 7) / 7.0);
  }
  fft.powerOfTwoReal(x.data(), y.data(), px, py);
  fft.powerOfReal(x.data(), qx);
  fft.powerOfReal(y.data(), qy);
  for (int k = 0; k <= 512; ++k) {
    ASSERT_NEAR(px[k], qx[k], 1e-2 + 1e-4 * qx[k]) << k;
    ASSERT_NEAR(py[k], qy[k], 1e-2 + 1e-4 * qy[k]) << k;
  }
}

TEST(Analysis, LoudnessOfKnownTones) {
  // A full-scale 997 Hz sine in one channel reads -3.01 LUFS, so -20 dBFS reads -23.01.
  EXPECT_NEAR(loudnessLufs(sine(997, -20, 5)), -23.01, 0.1);
  // K-weighting: low tones count less, presence more.
  EXPECT_LT(loudnessLufs(sine(60, -20, 5)), -23.5);
  EXPECT_GT(loudnessLufs(sine(4000, -20, 5)), -21.0);
  // Silence is gated out: a tone with long silence after it keeps its loudness.
  Pcm gapped = sine(997, -20, 5);
  gapped.samples.resize(gapped.samples.size() * 3, 0);
  EXPECT_NEAR(loudnessLufs(gapped), -23.01, 0.15);
  EXPECT_EQ(loudnessLufs(sine(997, -20, 0.2)), -70.0);
}

TEST(Analysis, PeakDcAndHighEnergy) {
  Pcm p = sine(1000, -6, 1);
  EXPECT_NEAR(peakDbfs(p), -6.0, 0.01);
  EXPECT_LT(dcDbfs(p), -90.0);
  for (auto& v : p.samples) v = static_cast<std::int16_t>(v + 164);  // +0.5 % of full scale
  EXPECT_NEAR(dcDbfs(p), -46.0, 0.1);
  Pcm mix = sine(1000, -6, 1);
  const Pcm high = sine(18000, -6, 1);
  EXPECT_LT(energyShareAbove(mix, 16000), 0.001);
  for (std::size_t i = 0; i < mix.samples.size(); ++i)
    mix.samples[i] = static_cast<std::int16_t>(mix.samples[i] / 2 + high.samples[i] / 2);
  EXPECT_NEAR(energyShareAbove(mix, 16000), 0.5, 0.01);
}

TEST(Analysis, OnsetsOfPluckedNotesOverASteadyPad) {
  // A steady pad, then decaying plucks at known (irregular) times; the pad alone starts none.
  Pcm p = sine(220, -18, 4);
  std::vector<std::int64_t> due;
  for (double t : {1.0, 1.25, 1.37, 1.6, 2.0, 2.11, 2.5, 3.0, 3.05, 3.5})
    due.push_back(static_cast<std::int64_t>(t * kSampleRate));
  for (std::size_t k = 0; k < due.size(); ++k) {
    const double hz = 660 + 110 * static_cast<double>(k % 4);
    for (std::int64_t i = 0; i < 8000 && due[k] + i < static_cast<std::int64_t>(p.frames()); ++i) {
      const double v = 9000 * std::exp(-i / 2000.0) * std::sin(kTwoPi * hz * i / kSampleRate);
      p.samples[due[k] + i] = static_cast<std::int16_t>(p.samples[due[k] + i] + v);
    }
  }
  const auto found = onsets(p);
  EXPECT_EQ(shareHeard(found, due, 132), 1.0);  // every pluck within 3 ms
  int early = 0;
  for (auto t : found) early += t > 4410 && t < 43000;
  EXPECT_EQ(early, 0) << "the steady pad started onsets";
  EXPECT_LE(found.size(), due.size() + 1);  // + the pad's own start
  // A note far from any onset is not heard.
  EXPECT_EQ(shareHeard(found, {static_cast<std::int64_t>(0.6 * kSampleRate)}, 265), 0.0);
}

TEST(Analysis, ChromaNamesPitchClassesAndTellsKeysApart) {
  auto chord = [](std::initializer_list<int> midi) {
    Pcm p;
    p.samples.assign(kSampleRate * 2, 0);
    for (int m : midi) {
      const Pcm s = sine(440.0 * std::pow(2.0, (m - 69) / 12.0), -20, 2);
      for (std::size_t i = 0; i < p.samples.size(); ++i) p.samples[i] += s.samples[i];
    }
    return p;
  };
  const Chroma a = chroma(chord({69}));
  EXPECT_GT(a[9], 0.95);  // A
  const Chroma cMajor = chroma(chord({60, 64, 67})), cMajorHigh = chroma(chord({72, 76, 79}));
  const Chroma fSharp = chroma(chord({66, 70, 73}));
  EXPECT_GT(correlation(cMajor, cMajorHigh), 0.95);
  EXPECT_LT(correlation(cMajor, fSharp), 0.0);
}

}  // namespace
}  // namespace kes::analysis
