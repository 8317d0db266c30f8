// The charts follow the tune: the generator's lanes rise and fall with the melody's pitch, and
// the composed melodies are written on their songs' grids with sections that come back.
#include <gtest/gtest.h>

#include <set>

#include "charts/chart_check.hpp"
#include "charts/generator.hpp"
#include "charts/melody.hpp"
#include "charts/songs.hpp"

namespace kes {
namespace {

TEST(Tune, MotifsFillExactlyOneBarOfTheGrid) {
  for (int level = 1; level <= 10; ++level) {
    const LevelSong& s = *levelSong(level);
    const Motifs& m = s.motifs;
    for (const std::string* motif :
         {&m.intro, &m.verseA, &m.verseB, &m.build, &m.chorusA, &m.chorusB, &m.bridge}) {
      EXPECT_EQ(static_cast<int>(motif->size()), s.cellsPerBar()) << level << ": " << *motif;
      for (char c : *motif)
        EXPECT_TRUE(c == '.' || motifDegree(c) != kNoNote) << level << ": '" << c << "'";
    }
  }
}

TEST(Tune, LanesRiseAndFallWithThePitch) {
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const GeneratedChart g = generateChart(*levelSong(level));
    const auto notes = readChartNotes(g.chart.Alarm_, g.chart.Nota_);
    ASSERT_EQ(g.pitches.size(), notes.size());
    int moves = 0, along = 0;
    double lowSum = 0, highSum = 0;
    int lows = 0, highs = 0;
    for (std::size_t i = 1; i < notes.size(); ++i) {
      const int dp = g.pitches[i] - g.pitches[i - 1], dl = notes[i].lane - notes[i - 1].lane;
      if (dp == 0) continue;
      ++moves;
      along += (dp > 0) == (dl > 0) && dl != 0;
    }
    // Higher notes lie to the right: the lanes of the song's lower and upper halves of pitch.
    std::multiset<int> sorted(g.pitches.begin(), g.pitches.end());
    const int median = *std::next(sorted.begin(), static_cast<long>(sorted.size() / 2));
    for (std::size_t i = 0; i < notes.size(); ++i) {
      if (g.pitches[i] < median) lowSum += notes[i].lane, ++lows;
      if (g.pitches[i] > median) highSum += notes[i].lane, ++highs;
    }
    EXPECT_GT(along, moves * 3 / 4) << along << " of " << moves << " steps follow the tune";
    EXPECT_GT(highSum / highs - lowSum / lows, 1.0);
  }
}

// The level tracks take their lead from the tune alone: its notes must be the chart's, note for
// note, time and pitch.
TEST(Tune, TheTuneAloneIsTheChartsTimesAndPitches) {
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    const GeneratedChart g = generateChart(*levelSong(level));
    const auto notes = readChartNotes(g.chart.Alarm_, g.chart.Nota_);
    const GeneratedTune t = generateTune(*levelSong(level));
    ASSERT_EQ(t.ticks.size(), notes.size());
    EXPECT_EQ(t.pitches, g.pitches);
    for (std::size_t i = 0; i < notes.size(); ++i)
      EXPECT_EQ(static_cast<double>(t.ticks[i]), notes[i].time) << "note " << i;
  }
}

// Made a few edits at a time (the browser's way), the tune is the one made at once, and it is
// kept: asked again, nothing is left to make.
TEST(Tune, MadeInStepsItIsTheSameTuneAndIsKept) {
  for (int level : {1, 8}) {
    SCOPED_TRACE("level " + std::to_string(level));
    LevelTuneSteps steps(level);
    int calls = 1;
    while (!steps.step(4)) ++calls;
    EXPECT_GT(calls, 2);
    const GeneratedTune* kept = levelTune(level);
    ASSERT_NE(kept, nullptr);
    const GeneratedTune once = generateTune(*levelSong(level));
    EXPECT_EQ(kept->ticks, once.ticks);
    EXPECT_EQ(kept->pitches, once.pitches);
    EXPECT_TRUE(LevelTuneSteps(level).step(0));
    EXPECT_EQ(levelTune(level), kept);
  }
  EXPECT_EQ(levelTune(0), nullptr);
  EXPECT_EQ(levelTune(11), nullptr);
  EXPECT_TRUE(LevelTuneSteps(11).step(0));
}

TEST(Tune, ReturningSectionsBringBackTheirMelody) {
  // The first bar of every verse and every chorus is the same tune each time it comes back.
  for (int level = 1; level <= 10; ++level) {
    const LevelSong& s = *levelSong(level);
    const auto melody = composeMelody(s);
    auto barOf = [&](long bar) {
      std::vector<std::pair<long, int>> out;
      for (const MelodyNote& n : melody) {
        if (n.cell / s.cellsPerBar() == bar) out.push_back({n.cell % s.cellsPerBar(), n.degree});
      }
      return out;
    };
    for (SectionKind kind : {SectionKind::Verse, SectionKind::Chorus}) {
      long start = 0;
      std::vector<std::vector<std::pair<long, int>>> firsts;
      for (const Section& sec : s.sections) {
        if (sec.kind == kind && start * s.cellsPerBar() >= s.firstCell)
          firsts.push_back(barOf(start));
        start += sec.bars;
      }
      ASSERT_GE(firsts.size(), 2u) << level;
      for (std::size_t i = 1; i < firsts.size(); ++i) EXPECT_EQ(firsts[i], firsts[0]) << level;
      EXPECT_GE(firsts[0].size(), 3u) << level;
    }
  }
}

}  // namespace
}  // namespace kes
