// The ten level tracks by their figures: loudness, DC and peak; no two share their pitch content.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "assets/music/analysis.hpp"
#include "assets/music/scores.hpp"
#include "charts/builtin_charts.hpp"
#include "charts/chart_check.hpp"
#include "charts/songs.hpp"

namespace kes {
namespace {

// Each track is rendered once for all the tests here.
const Pcm& track(int level) {
  static std::unique_ptr<Pcm> cache[11];
  if (!cache[level]) cache[level] = std::make_unique<Pcm>(renderLevelTrack(level));
  return *cache[level];
}

TEST(SongFigures, EvenlyLoudWithoutDcOrClipping) {
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Pcm& p = track(level);
    EXPECT_NEAR(analysis::loudnessLufs(p), -16.0, 1.0);
    EXPECT_LT(analysis::dcDbfs(p), -70.0);
    EXPECT_LE(analysis::peakDbfs(p), -0.99);
  }
}

TEST(SongFigures, NoTwoTracksShareTheirPitchContent) {
  analysis::Chroma c[11];
  for (int level = 1; level <= 10; ++level) c[level] = analysis::chroma(track(level));
  for (int a = 1; a <= 10; ++a) {
    for (int b = a + 1; b <= 10; ++b)
      EXPECT_LT(analysis::correlation(c[a], c[b]), 0.90) << "levels " << a << " and " << b;
  }
}

}  // namespace
}  // namespace kes
