// The output limiter: bit-exact below -1 dBFS, never above it, and back to unity after a peak.
#include "platform/limiter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kes {
namespace {

std::vector<float> tone(int frames, float amplitude, float hz = 441.0f) {
  std::vector<float> v(static_cast<std::size_t>(frames));
  for (int i = 0; i < frames; ++i) v[i] = amplitude * std::sin(6.2831853f * hz * i / 44100.0f);
  return v;
}

TEST(Limiter, LeavesEverythingUnderTheThresholdExactlyAlone) {
  auto x = tone(44100, Limiter::kThreshold * 0.999f);
  const auto before = x;
  Limiter lim;
  lim.process(x.data(), static_cast<int>(x.size()), 1);
  EXPECT_EQ(x, before);
  EXPECT_EQ(lim.gain(), 1.0f);
}

TEST(Limiter, HoldsLoudPeaksAtTheThresholdAndRecoversToUnity) {
  // Two full-scale sounds at once (+6 dBFS), then a quiet tail.
  auto x = tone(22050, 2.0f);
  const auto quiet = tone(66150, 0.3f);
  x.insert(x.end(), quiet.begin(), quiet.end());
  Limiter lim;
  lim.process(x.data(), static_cast<int>(x.size()), 1);
  float peak = 0;
  for (float v : x) peak = std::max(peak, std::fabs(v));
  EXPECT_LE(peak, Limiter::kThreshold);
  EXPECT_GT(peak, Limiter::kThreshold * 0.999f);
  // The loud part keeps its shape: a steady gain within 2 %, not a clipped square.
  const auto loud = tone(22050, 2.0f);
  for (std::size_t i = 11025; i < 22050; ++i) {
    if (std::fabs(loud[i]) < 0.5f) continue;
    const float g = x[i] / loud[i];
    ASSERT_GE(g, Limiter::kThreshold / 2.0f - 1e-6f) << i;
    ASSERT_LE(g, Limiter::kThreshold / 2.0f * 1.02f) << i;
  }
  // The last half second of the quiet tail is untouched.
  for (std::size_t i = x.size() - 22050; i < x.size(); ++i) ASSERT_EQ(x[i], quiet[i - 22050]) << i;
}

TEST(Limiter, ChannelsShareOneGain) {
  std::vector<float> x = {1.6f, 0.4f, -1.6f, -0.4f, 0.8f, 0.2f};
  Limiter lim;
  lim.process(x.data(), 3, 2);
  for (int f = 0; f < 3; ++f) EXPECT_NEAR(x[2 * f] / x[2 * f + 1], 4.0f, 1e-5) << f;
  EXPECT_NEAR(std::fabs(x[0]), Limiter::kThreshold, 1e-6);
}

}  // namespace
}  // namespace kes
