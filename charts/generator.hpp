#pragma once
// Builds a level's chart from its song's tune: the composed melody's notes on the song's grid,
// small deterministic edits until the chart meets its figures, lanes that follow the tune.
#include <string>
#include <vector>

#include "charts/chart_text.hpp"
#include "charts/songs.hpp"

namespace kes {

struct GeneratedChart {
  ChartText chart;
  std::vector<std::string> log;  // what the fitting changed, for the author
  std::vector<int> pitches;      // the tune's MIDI note for each chart note, in order
};

GeneratedChart generateChart(const LevelSong& song);

// The note times (ticks) and the tune's MIDI notes of generateChart's chart, without its lanes
// or its text: a few times cheaper, for the level track that plays the tune on the notes.
struct GeneratedTune {
  std::vector<long> ticks;
  std::vector<int> pitches;
};
GeneratedTune generateTune(const LevelSong& song);

}  // namespace kes
