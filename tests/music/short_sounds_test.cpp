// The short sounds: a clean swoosh for every arrow tap, loudness matched to the tracks, and
// two failure sounds at once held by the output limiter instead of clipping.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/music/analysis/analysis.hpp"
#include "assets/music/scores.hpp"
#include "platform/limiter.hpp"

namespace kes {
namespace {

Pcm rendered(int index) { return synth::render(music::scoreOf(index)); }

TEST(ShortSounds, TransitionIsASoftSwooshThatFades) {
  const Pcm p = rendered(snd_traniscion);
  EXPECT_LT(analysis::energyShareAbove(p, 16000), 0.05);
  // The last 20 ms are far quieter than the whole: it fades instead of stopping.
  EXPECT_LT(analysis::tailLevel(p, kSampleRate / 50), 0.05);
  // And it does not start with a step either.
  EXPECT_LT(std::abs(static_cast<int>(p.samples[0])), 100);
}

TEST(ShortSounds, LoudnessMatchesTheTracks) {
  struct Case {
    int index;
    double lufs, tolerance;
  };
  // The swoosh sounds on every arrow tap: a few LU under the music.
  for (Case c : {Case{4, -16, 2}, Case{5, -16, 2}, Case{6, -16, 2}, Case{snd_fail, -16, 2},
                 Case{snd_gg, -16, 2}, Case{snd_traniscion, -19, 2}}) {
    const Pcm p = rendered(c.index);
    EXPECT_NEAR(analysis::loudnessLufs(p), c.lufs, c.tolerance) << soundName(c.index);
    EXPECT_LT(analysis::dcDbfs(p), -90.0) << soundName(c.index);
  }
}

TEST(ShortSounds, TwoFailureSoundsAtOnceAreLimitedNotClipped) {
  const Pcm p = rendered(snd_fail);
  std::vector<float> both(p.frames());
  float rawPeak = 0;
  for (std::size_t i = 0; i < p.frames(); ++i) {
    both[i] = 2.0f * p.samples[i] / 32768.0f;
    rawPeak = std::max(rawPeak, std::fabs(both[i]));
  }
  ASSERT_GT(rawPeak, 1.0f);  // the sum alone would clip
  const auto raw = both;
  Limiter lim;
  lim.process(both.data(), static_cast<int>(both.size()), 1);
  std::size_t untouched = 0;
  for (std::size_t i = 0; i < both.size(); ++i) {
    ASSERT_LE(std::fabs(both[i]), Limiter::kThreshold) << i;
    untouched += both[i] == raw[i];
  }
  // The quiet start and the fading end pass as they are.
  EXPECT_GT(untouched, both.size() / 10);
}

}  // namespace
}  // namespace kes
