#pragma once
// Turning a recorder file into a level's built-in chart file.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "charts/chart_text.hpp"
#include "platform/atomic_write.hpp"

namespace kes {

struct ImportResult {
  bool ok = false;
  ChartText chart;                   // the chart to store, when ok
  std::vector<std::string> changes;  // each entry dropped or changed, in words
  std::string error;                 // why the recording was refused
};

// Keeps entries 1 to the first end marker and drops what follows (left by an earlier, longer
// recording). A chart that breaks the validity rules is refused, unless `fix`: then entries
// are sorted by time, entries that repeat a time are dropped, lane codes outside 1-5 are
// dropped and the chart ends with one end marker.
ImportResult importRecording(const ChartText& recorded, bool fix);

// Levels whose chart file was recorded by an author rather than generated from its recipe:
// the numbers listed, one a line, in "recorded.txt" of the chart data folder. The generator
// leaves those files alone.
std::set<int> recordedLevels(const std::filesystem::path& dataDir);
bool markRecorded(const std::filesystem::path& dataDir, int level, std::string& error);

}  // namespace kes
