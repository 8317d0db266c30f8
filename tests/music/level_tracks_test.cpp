// Level tracks: the lead voice sounds on every chart note, tracks end at the end marker, and
// the same recipe gives the same samples.
#include <gtest/gtest.h>

#include <cmath>

#include "assets/music/scores.hpp"
#include "assets/sounds.hpp"
#include "charts/builtin_charts.hpp"
#include "charts/chart_check.hpp"

namespace kes {
namespace {

TEST(LevelTracks, LeadOnsetsFallOnEveryChartNote) {
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const int track = builtinTrack(level);
    const synth::Score score = music::scoreOf(track);
    std::vector<std::int64_t> lead;
    for (const auto& e : score.events) {
      if (e.instr == synth::Instr::Lead) lead.push_back(e.start);
    }
    std::sort(lead.begin(), lead.end());
    const ChartText& chart = *builtinChart(level);
    const auto notes = readChartNotes(chart.Alarm_, chart.Nota_);
    ASSERT_EQ(lead.size(), notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
      // Chart time t sounds at t/60 s: within 1 ms (44 samples); here exactly.
      const double due = notes[i].time / 60.0 * kSampleRate;
      ASSERT_LE(std::abs(static_cast<double>(lead[i]) - due), 44.1) << "entry " << notes[i].entry;
    }
  }
}

TEST(LevelTracks, RenderedLeadStartsEachNoteOnTime) {
  // An onset detector on the lead alone: every note starts a fresh attack, so the few
  // milliseconds after a note's sample carry clearly more energy than those before it, and the
  // rise is there already in the first millisecond.
  for (int level : {1, 6, 9}) {
    const Pcm lead = renderLevelTrack(level, false, synth::kLead);
    const ChartText& chart = *builtinChart(level);
    int missed = 0, checked = 0;
    auto energy = [&](std::size_t from, std::size_t n) {
      double e = 0;
      for (std::size_t k = from; k < from + n; ++k)
        e += static_cast<double>(lead.samples[k]) * lead.samples[k];
      return e;
    };
    for (const auto& n : readChartNotes(chart.Alarm_, chart.Nota_)) {
      const std::size_t at =
          static_cast<std::size_t>(std::llround(n.time)) * music::kSamplesPerTick;
      if (at < 512 || at + 512 > lead.frames()) continue;
      ++checked;
      const double before = energy(at - 256, 256), after = energy(at + 16, 256);
      if (!(after > 1.2 * before) || lead.samples[at] == lead.samples[at - 1]) ++missed;
    }
    EXPECT_GT(checked, 300);
    EXPECT_LT(missed, checked / 20) << "level " << level << ": " << missed << " of " << checked;
  }
}

TEST(LevelTracks, LastUntilTheEndMarker) {
  for (int level = 1; level <= 10; ++level) {
    const ChartText& chart = *builtinChart(level);
    const double end = *chartNumber(chart.Alarm_[chart.entries()]) / 60.0;
    EXPECT_DOUBLE_EQ(soundDurationSeconds(builtinTrack(level)), end) << level;
  }
  EXPECT_LE(soundDurationSeconds(builtinTrack(10)), 250.0);
}

TEST(Sounds, SameRecipeSameSamples) {
  const Pcm a = renderLevelTrack(4), b = renderLevelTrack(4);
  EXPECT_EQ(a.samples, b.samples);
  const Pcm clicks = renderLevelTrack(4, true);
  EXPECT_NE(a.samples, clicks.samples);
  EXPECT_EQ(clicks.frames(), a.frames());
}

TEST(Sounds, LevelsSoundDifferent) {
  // Distinct keys, tempos and voices: the first ten seconds of two levels share nothing.
  const Pcm a = renderLevelTrack(2, false, synth::kBass);
  const Pcm b = renderLevelTrack(5, false, synth::kBass);
  std::size_t same = 0;
  for (std::size_t i = 0; i < 441000; ++i)
    same += a.samples[i] == b.samples[i] && a.samples[i] != 0;
  EXPECT_LT(same, 1000u);
}

}  // namespace
}  // namespace kes
