// The chart maker on songs made here, whose every onset and tempo is known.
#include "charts/maker/maker.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "assets/sounds.hpp"
#include "charts/chart_check.hpp"
#include "tests/maker/synth.hpp"

namespace kes::maker {
namespace {

using test::Track;

// A drum pattern at `bpm`: kick on every beat, snare on 2 and 4, hats on the off-beats, and a
// melody of plucked tones on some sixteenths. Returns the onsets it played.
std::vector<double> drumSong(Track& t, double bpm, double seconds, bool melody = true) {
  std::vector<double> onsets;
  const double beat = 60.0 / bpm;
  const double hz[] = {262, 330, 392, 523, 440, 349};
  int n = 0;
  for (double at = 0.5; at + beat < seconds; at += beat, ++n) {
    t.kick(at);
    if (n % 2 == 1) t.noise(at, 25, 0.35f);
    t.noise(at + beat / 2, 60, 0.12f);
    onsets.push_back(at);
    onsets.push_back(at + beat / 2);
    if (melody && n % 4 == 2) {
      t.tone(at + beat / 4, hz[n % 6], beat / 2);
      t.tone(at + 3 * beat / 4, hz[(n + 3) % 6], beat / 2);
      onsets.push_back(at + beat / 4);
      onsets.push_back(at + 3 * beat / 4);
    }
  }
  std::sort(onsets.begin(), onsets.end());
  return onsets;
}

const MadeChart& chartOf(const MadeCharts& m, Difficulty d) {
  for (const MadeChart& c : m.charts) {
    if (c.difficulty == d) return c;
  }
  throw std::runtime_error("no such chart");
}

TEST(Maker, FindsEveryOnsetOfADrumPatternWithinTenMilliseconds) {
  Track t(20);
  const std::vector<double> due = drumSong(t, 120, 20);
  const MadeCharts m = makeCharts(t.samples.data(), t.samples.size(), t.rate);
  ASSERT_TRUE(m.reason.empty()) << m.reason;
  std::vector<double> made;
  for (const MadeNote& n : chartOf(m, Difficulty::Insane).notes) made.push_back(n.seconds);
  made.erase(std::unique(made.begin(), made.end()), made.end());
  int found = 0;
  double worst = 0;
  for (double d : due) {
    auto it = std::lower_bound(made.begin(), made.end(), d - 0.03);
    if (it != made.end() && std::fabs(*it - d) < 0.03) {
      ++found;
      worst = std::max(worst, std::fabs(*it - d));
    }
  }
  EXPECT_EQ(found, static_cast<int>(due.size()));
  EXPECT_LE(worst, 0.010);
  // Nothing that was not played.
  EXPECT_LE(made.size(), due.size());
}

TEST(Maker, FindsTheTempoOfASteadyBeat) {
  for (double bpm : {90.0, 120.0, 140.0, 174.0}) {
    Track t(24);
    drumSong(t, bpm, 24, false);
    const MadeCharts m = makeCharts(t.samples.data(), t.samples.size(), t.rate);
    const double tempo = chartOf(m, Difficulty::Hard).tempo;
    // The beat or its double or half: all three are the song's grid.
    const double ratio = tempo / bpm;
    const double off =
        std::min({std::fabs(ratio - 1), std::fabs(ratio - 2), std::fabs(ratio - 0.5)});
    EXPECT_LT(off, 0.02) << bpm << " BPM found as " << tempo;
  }
}

TEST(Maker, SameSoundGivesTheSameChartsBitForBit) {
  Track t(12);
  drumSong(t, 132, 12);
  const auto pcm = t.pcm16();
  const MadeCharts a = makeCharts(pcm.data(), pcm.size(), 1, t.rate);
  const MadeCharts b = makeCharts(pcm.data(), pcm.size(), 1, t.rate);
  ASSERT_EQ(a.charts.size(), 3u);
  for (std::size_t i = 0; i < a.charts.size(); ++i) {
    ASSERT_EQ(a.charts[i].notes.size(), b.charts[i].notes.size());
    ASSERT_FALSE(a.charts[i].notes.empty());
    for (std::size_t k = 0; k < a.charts[i].notes.size(); ++k) {
      EXPECT_EQ(
          std::memcmp(&a.charts[i].notes[k].seconds, &b.charts[i].notes[k].seconds, sizeof(double)),
          0);
      EXPECT_EQ(a.charts[i].notes[k].lane, b.charts[i].notes[k].lane);
    }
    EXPECT_EQ(std::memcmp(&a.charts[i].tempo, &b.charts[i].tempo, sizeof(double)), 0);
  }
  // The mixer's stereo form of the same sound gives the same charts.
  std::vector<std::int16_t> stereo;
  for (std::int16_t s : pcm) stereo.insert(stereo.end(), {s, s});
  const MadeCharts c = makeCharts(stereo.data(), pcm.size(), 2, t.rate);
  for (std::size_t i = 0; i < a.charts.size(); ++i)
    EXPECT_EQ(c.charts[i].notes.size(), a.charts[i].notes.size());
}

// The rules a player's hands need, on a level track of running sixteenths.
TEST(Maker, ChartsKeepThePlayabilityRules) {
  const Pcm pcm = renderLevelTrack(4);
  const MadeCharts m = makeCharts(pcm.samples.data(), pcm.samples.size(), 1, pcm.sampleRate);
  std::size_t previous = 0;
  for (Difficulty d : kDifficulties) {
    const auto& notes = chartOf(m, d).notes;
    ASSERT_FALSE(notes.empty());
    if (d != Difficulty::Easy) {
      EXPECT_LE(notes.size(), 2 * previous) << difficultyName(d);
    }
    EXPECT_GT(notes.size(), previous) << difficultyName(d) << " is denser than the one below";
    previous = notes.size();
    const int lanes = lanesOf(d);
    int run = 0, chords = 0;
    std::vector<double> lastOnLane(6, -1e9);
    for (std::size_t i = 0; i < notes.size(); ++i) {
      const MadeNote& n = notes[i];
      ASSERT_GE(n.lane, 1);
      ASSERT_LE(n.lane, lanes);
      EXPECT_GE(n.seconds - lastOnLane[n.lane], 0.13)
          << difficultyName(d) << " lane " << n.lane << " at " << n.seconds;
      lastOnLane[n.lane] = n.seconds;
      const bool chord = i > 0 && notes[i - 1].seconds == n.seconds;
      if (chord) {
        ++chords;
        EXPECT_NE(d, Difficulty::Easy) << "a chord on EASY at " << n.seconds;
        EXPECT_FALSE(i > 1 && notes[i - 2].seconds == n.seconds) << "three notes at " << n.seconds;
      }
      const bool sameLane = i > 0 && notes[i - 1].lane == n.lane;
      run = sameLane ? run + 1 : 1;
      EXPECT_LE(run, 3) << difficultyName(d) << " at " << n.seconds;
    }
    if (d == Difficulty::Insane) {
      EXPECT_GT(chords, 0);
    }
    // Every lane is used: the contour moves.
    for (int l = 1; l <= lanes; ++l) {
      EXPECT_TRUE(
          std::any_of(notes.begin(), notes.end(), [&](const MadeNote& n) { return n.lane == l; }))
          << difficultyName(d) << " lane " << l;
    }
    // The game's chart text of it is a valid chart with one note per distinct time.
    const ChartStats s = chartStats(chartTextOf(chartOf(m, d)));
    EXPECT_TRUE(s.valid) << s.error;
  }
}

// A wall of sound (distorted guitars and cymbals on every sixteenth, the spectrum rising all
// the time) is charted thinner than a song whose every attack stands clear, as people's
// charts of such songs are: a player follows the riff, not every stroke.
TEST(Maker, AWallOfSoundIsThinnedHarderThanClearAttacks) {
  // `strokes` a beat: 4 on sixteenths, 8 on thirty-seconds.
  const auto song = [](bool wall, double bpm, int strokes = 4) {
    Track t(30);
    const double sixteenth = 60.0 / bpm / strokes, hz[] = {110, 147, 131, 165};
    for (int n = 0; 0.5 + (n + 1) * sixteenth < 29.5; ++n) {
      const double at = 0.5 + n * sixteenth;
      if (wall) {
        // A saw through a soft clip on every stroke, and a cymbal's wash over it.
        const double f0 = hz[(n / 8) % 4];
        t.add(at, sixteenth, [&](double s) {
          const double saw = 2 * (s * f0 - std::floor(s * f0 + 0.5));
          return 0.3 * std::min({1.0, s * 400, (sixteenth - s) * 200}) * std::tanh(5 * saw);
        });
        t.noise(at, 3, 0.25f);
      } else if (n % 2 == 0) {
        t.tone(at, 2 * hz[(n / 8) % 4], 2 * sixteenth);
      }
      if (n % strokes == 0) t.kick(at);
    }
    return t;
  };
  std::size_t made[2];
  for (bool wall : {false, true}) {
    const Track t = song(wall, 130);
    const MadeCharts m = makeCharts(t.samples.data(), t.samples.size(), t.rate);
    ASSERT_TRUE(m.reason.empty()) << m.reason;
    made[wall] = chartOf(m, Difficulty::Easy).notes.size();
  }
  // The wall has twice the clear song's strokes, yet its EASY keeps well under the clear one's
  // notes (heard as the clear song is, it would keep as many).
  EXPECT_GT(made[0], 60u);
  EXPECT_LE(5 * made[1], 4 * made[0]) << made[1] << " of the wall against " << made[0];
  // And its EASY has no sixteenths, even where they are slow enough for a finger (100 BPM:
  // 150 ms apart).
  const Track t = song(true, 100);
  const MadeCharts m = makeCharts(t.samples.data(), t.samples.size(), t.rate);
  const auto& easy = chartOf(m, Difficulty::Easy).notes;
  ASSERT_GT(easy.size(), 20u);
  for (std::size_t i = 1; i < easy.size(); ++i)
    EXPECT_GE(easy[i].seconds - easy[i - 1].seconds, 0.2) << "at " << easy[i].seconds;
  // Thirty-seconds at 90 BPM (83 ms apart, slow enough for HARD's and INSANE's fingers): HARD
  // and INSANE keep no two of them in a row, only the strokes a sixteenth or more apart.
  const Track fast = song(true, 90, 8);
  const MadeCharts f = makeCharts(fast.samples.data(), fast.samples.size(), fast.rate);
  for (Difficulty d : {Difficulty::Hard, Difficulty::Insane}) {
    const auto& notes = chartOf(f, d).notes;
    ASSERT_GT(notes.size(), 40u) << difficultyName(d);
    double closest = 1;
    for (std::size_t i = 1; i < notes.size(); ++i) {
      if (notes[i].seconds > notes[i - 1].seconds)
        closest = std::min(closest, notes[i].seconds - notes[i - 1].seconds);
    }
    EXPECT_GE(closest, 0.1) << difficultyName(d) << " at " << chartOf(f, d).tempo << " BPM";
  }
}

// A melody on the eighths with a kick's body on each sixteenth between them (a double kick
// under a riff): the charts follow the melody, and take few of the kicks (with the lows
// counted as much as the other bands, 42 % and 49 % of HARD's and INSANE's notes were kicks).
TEST(Maker, AKickBetweenTheNotesIsNotCharted) {
  Track t(20);
  const double hz[] = {262, 330, 392, 523, 440, 349};
  std::vector<double> melody;
  int n = 0;
  for (double at = 0.5; at + 0.5 < 20; at += 0.25, ++n) {
    t.tone(at, hz[n % 6], 0.2);
    // The kick's body alone, 45 Hz: what a mix's kick and bass put under 150 Hz.
    t.add(at + 0.125, 0.1, [](double s) {
      return 0.6 * std::min(1.0, s * 50) * std::exp(-s * 20) * std::sin(2 * 3.14159265 * 45 * s);
    });
    melody.push_back(at);
  }
  const MadeCharts m = makeCharts(t.samples.data(), t.samples.size(), t.rate);
  ASSERT_TRUE(m.reason.empty()) << m.reason;
  for (Difficulty d : {Difficulty::Hard, Difficulty::Insane}) {
    int onMelody = 0, all = 0;
    for (const MadeNote& note : chartOf(m, d).notes) {
      ++all;
      const auto it = std::lower_bound(melody.begin(), melody.end(), note.seconds - 0.03);
      onMelody += it != melody.end() && std::fabs(*it - note.seconds) < 0.03;
    }
    EXPECT_GT(onMelody, static_cast<int>(melody.size()) / 2) << difficultyName(d);
    EXPECT_LE((all - onMelody) * 5, all * 2)
        << difficultyName(d) << ": " << all - onMelody << " of " << all << " notes off the melody";
  }
}

// A phrase played twice is charted twice the same way.
TEST(Maker, ARepeatedPhraseGetsARepeatedPattern) {
  Track t(16);
  const double hz[] = {262, 294, 330, 392, 440, 392, 330, 294};
  for (int rep = 0; rep < 4; ++rep) {
    for (int i = 0; i < 8; ++i) t.tone(0.5 + rep * 3.6 + i * 0.45, hz[i], 0.4, 0.5f);
  }
  const MadeCharts m = makeCharts(t.samples.data(), t.samples.size(), t.rate);
  // Each repetition's notes, as (time in the phrase, lane), on EASY, which has no chords.
  std::vector<std::pair<long, int>> phrase[4];
  for (const MadeNote& n : chartOf(m, Difficulty::Easy).notes) {
    const int rep = static_cast<int>((n.seconds - 0.4) / 3.6);
    ASSERT_GE(rep, 0);
    ASSERT_LT(rep, 4);
    phrase[rep].push_back({std::lround((n.seconds - 0.5 - rep * 3.6) * 20), n.lane});
  }
  // EASY may thin each repetition its own way; a note it keeps keeps its lane.
  for (int rep = 1; rep < 4; ++rep) {
    int common = 0;
    for (const auto& [at, lane] : phrase[rep]) {
      for (const auto& [at0, lane0] : phrase[0]) {
        if (at0 == at) {
          ++common;
          EXPECT_EQ(lane, lane0) << "repetition " << rep << ", note at " << at;
        }
      }
    }
    EXPECT_GE(common, 4) << rep;
  }
  // Up the scale moves right, down moves left.
  EXPECT_LT(phrase[0].front().second, phrase[0][phrase[0].size() / 2].second);
}

}  // namespace
}  // namespace kes::maker
