#pragma once
// The validity rules of a chart and the figures by which charts are compared.
#include <optional>
#include <string>
#include <vector>

#include "charts/chart_text.hpp"

namespace kes {

struct ChartStats {
  long entries = 0;                      // all entries, the end marker included
  std::optional<long long> firstTime;    // time of entry 1
  std::optional<long long> lastNote;     // time of entry n - 1
  std::optional<long long> endMarker;    // time of entry n
  long codes[5] = {0, 0, 0, 0, 0};       // notes with lane codes 1..5
  std::optional<long long> smallestGap;  // between consecutive notes, end marker left out
  std::optional<double> medianGap;       // even count: mean of the two middle gaps
  bool valid = false;
  std::string error;  // the first rule broken, naming the entry; empty when valid
};

// Checks the four rules (every entry has both fields; entry n and only it is the end marker;
// whole-number times that strictly increase; entries 1..n-1 carry lane codes 1..5) and
// computes the figures. Figures are computed from what can be read even when a rule fails.
ChartStats chartStats(const ChartText& chart);

// The lane code of an entry, when its text is exactly one of "1.000000".."6.000000".
std::optional<int> laneCode(const std::string& text);

}  // namespace kes

namespace kes {

// One note as the level controller lays it out.
struct ChartNote {
  std::size_t entry;
  double time;  // ticks
  int lane;     // 1-5
};

// Reads a chart the way the level controller does: entries from 1 in order; a lane code counts
// only when its text is exactly one of the six; the end marker stops the reading and makes no
// note; other codes make no note; a chart without an end marker stops at its last entry.
// An entry whose time does not read as a number makes no note either.
std::vector<ChartNote> readChartNotes(const std::vector<std::string>& Alarm_,
                                      const std::vector<std::string>& Nota_);

}  // namespace kes
