// The ten level tracks by their figures: every chart note heard, loudness, DC and peak, and no
// two tracks alike in pitch content or tempo.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "assets/music/analysis/analysis.hpp"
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

std::vector<std::int64_t> noteSamples(int level) {
  std::vector<std::int64_t> out;
  const ChartText& c = *builtinChart(level);
  for (const auto& n : readChartNotes(c.Alarm_, c.Nota_))
    out.push_back(static_cast<std::int64_t>(std::llround(n.time)) * music::kSamplesPerTick);
  return out;
}

constexpr std::int64_t kSixMs = kSampleRate * 6 / 1000;

TEST(SongFigures, EveryNoteIsHeardInTheMix) {
  for (int level = 1; level <= 10; ++level) {
    const double heard =
        analysis::shareHeard(analysis::onsets(track(level)), noteSamples(level), kSixMs);
    EXPECT_GE(heard, 0.99) << "level " << level;
  }
}

TEST(SongFigures, TheTuneItselfCarriesTheNotes) {
  // Without the drums, whose hits fall on the grid anyway, the lead still starts every note
  // audibly over the bass and the chords.
  for (int level = 1; level <= 10; ++level) {
    const Pcm tune = renderLevelTrack(level, false, synth::kAll & ~synth::kDrums);
    const double heard = analysis::shareHeard(analysis::onsets(tune), noteSamples(level), kSixMs);
    EXPECT_GE(heard, 0.98) << "level " << level;
  }
}

TEST(SongFigures, TempiDifferByAtLeastFourPercent) {
  for (int a = 1; a <= 10; ++a) {
    for (int b = a + 1; b <= 10; ++b) {
      const double ta = levelSong(a)->beatsPerMinute(), tb = levelSong(b)->beatsPerMinute();
      EXPECT_GE(std::max(ta, tb) / std::min(ta, tb), 1.04) << "levels " << a << " and " << b;
    }
  }
}

TEST(SongFigures, EvenlyLoudWithoutDcOrClipping) {
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const Pcm& p = track(level);
    EXPECT_NEAR(analysis::loudnessLufs(p), -16.0, 1.0);
    EXPECT_LT(analysis::dcDbfs(p), -90.0);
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
