/*
 * Parses the embedded chart files once, on first use, and answers lookups by level or by track.
 * Tablaturas hands a level's chart to its caller: it starts from the built-in chart, lets a
 * replacement set through playChartInstead win, and copies both text arrays out. The other lookups
 * do not see replacements, so builtinChart keeps returning the embedded chart.
 */
#include "charts/builtin.hpp"

#include <array>
#include <optional>

#include "charts/builtin_charts.hpp"
#include "charts/embedded.hpp"

namespace kes {

namespace {

std::array<ChartText, 10> readAll() {
  std::array<ChartText, 10> charts;
  for (ChartText& c : charts) {
    c.Alarm_.emplace_back();
    c.Nota_.emplace_back();
  }
  for (const EmbeddedChart& e : kEmbeddedCharts) {
    auto read = readRecorderText(std::string_view(e.text, e.size));
    // The chart test reads the same files strictly; a broken file leaves a chart without
    // entries (only the unused index 0), which the level controller reads as no notes.
    if (read.file) charts[e.level - 1] = std::move(read.file->chart);
  }
  return charts;
}

const std::array<ChartText, 10>& all() {
  static const std::array<ChartText, 10> charts = readAll();
  return charts;
}

}  // namespace

const ChartText* builtinChart(int level) {
  if (level < 1 || level > 10) return nullptr;
  return &all()[level - 1];
}

std::string_view builtinChartFile(int level) {
  for (const EmbeddedChart& e : kEmbeddedCharts) {
    if (e.level == level) return {e.text, e.size};
  }
  return {};
}

int builtinTrack(int level) {
  for (const EmbeddedChart& e : kEmbeddedCharts) {
    if (e.level == level) return e.track;
  }
  return -1;
}

int levelOfTrack(int track) {
  for (const EmbeddedChart& e : kEmbeddedCharts) {
    if (e.track == track) return e.level;
  }
  return 0;
}

namespace {
// One slot per level, empty until playChartInstead fills it; level 1 is slot 0.
std::array<std::optional<ChartText>, 10>& overrides() {
  static std::array<std::optional<ChartText>, 10> o;
  return o;
}
}  // namespace

void playChartInstead(int level, ChartText chart) {
  if (level >= 1 && level <= 10)
    overrides()[static_cast<std::size_t>(level - 1)] = std::move(chart);
}

void Tablaturas(int nivel, std::vector<std::string>& Alarm_, std::vector<std::string>& Nota_) {
  const ChartText* chart = builtinChart(nivel);
  // A null chart means a level outside 1-10, so testing it first keeps nivel - 1 within the array.
  if (chart && overrides()[static_cast<std::size_t>(nivel - 1)])
    chart = &*overrides()[static_cast<std::size_t>(nivel - 1)];
  if (!chart) return;
  Alarm_ = chart->Alarm_;
  Nota_ = chart->Nota_;
}

}  // namespace kes
