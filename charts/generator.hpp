#pragma once
// Builds a level's chart from its song: rhythm patterns on the song's grid, phrase by phrase,
// lanes moving in shapes, then small deterministic edits until the chart meets its figures.
#include <string>
#include <vector>

#include "charts/chart_text.hpp"
#include "charts/songs.hpp"

namespace kes {

struct GeneratedChart {
  ChartText chart;
  std::vector<std::string> log;  // what the fitting changed, for the author
};

GeneratedChart generateChart(const LevelSong& song);

}  // namespace kes
