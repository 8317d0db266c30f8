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

}  // namespace kes
