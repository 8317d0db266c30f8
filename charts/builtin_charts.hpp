#pragma once
// The built-in charts as parsed once from the embedded chart files.
#include <string_view>

#include "charts/chart_text.hpp"

namespace kes {

// The chart of a level (1-10), entries from index 1; nullptr outside.
const ChartText* builtinChart(int level);
// The embedded chart file of a level, byte for byte (empty outside 1-10).
std::string_view builtinChartFile(int level);
// The track index of a level (-1 outside), and the level of a track index (0 for none).
int builtinTrack(int level);
int levelOfTrack(int track);
// For authors trying a chart before it is built in: the level plays this chart instead, for
// the rest of the run.
void playChartInstead(int level, ChartText chart);

}  // namespace kes
