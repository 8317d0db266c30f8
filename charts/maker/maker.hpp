#pragma once
// The chart maker: listens to a song and writes its three difficulties. A pure function from
// PCM to charts, the same on every platform bit for bit (no library random numbers, no
// results that hang on an exact tie between floats).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "charts/chart_text.hpp"

namespace kes::maker {

enum class Difficulty { Easy, Hard, Insane };
inline constexpr Difficulty kDifficulties[] = {Difficulty::Easy, Difficulty::Hard,
                                               Difficulty::Insane};
// "EASY", "HARD", "INSANE": the game's own names.
const char* difficultyName(Difficulty d);
// Lanes at each difficulty, as the game plays them: 3, 4, 5.
int lanesOf(Difficulty d);

struct MadeNote {
  double seconds;  // from the first sample
  int lane;        // 1 (left) to lanesOf(difficulty)
};

struct MadeChart {
  Difficulty difficulty = Difficulty::Easy;
  std::vector<MadeNote> notes;  // by time, then lane; a chord is notes of one time
  double tempo = 0;             // beats per minute found (the median beat); 0 when none
};

struct MadeCharts {
  std::vector<MadeChart> charts;  // one per difficulty asked for, in the order asked
  double seconds = 0;             // length of the audio
  std::string reason;             // when a chart is empty: why (silence, too short, no beat)
};

// Mono samples in [-1, 1] at any rate from 8 kHz to 384 kHz.
MadeCharts makeCharts(const float* mono, std::size_t frames, int rate,
                      const std::vector<Difficulty>& which = {std::begin(kDifficulties),
                                                              std::end(kDifficulties)});
// The mixer's form: 16-bit samples, `channels` interleaved (1 or 2).
MadeCharts makeCharts(const std::int16_t* samples, std::size_t frames, int channels, int rate,
                      const std::vector<Difficulty>& which = {std::begin(kDifficulties),
                                                              std::end(kDifficulties)});

// The game's chart text of a made chart: ticks of 1/60 s, one note per tick (a chord keeps its
// leftmost lane, since the game's charts hold one note at a time), and the end marker `tail`
// seconds after the last note. A chart without notes is one end marker at `tail`.
ChartText chartTextOf(const MadeChart& chart, double tail = 2.0);

}  // namespace kes::maker
