/*
 * Aborts the process when a reader's result breaks a promise, and returns quietly otherwise. A
 * refusal is checked for its message alone; a song has each chart checked as read, then folded,
 * and at last all its charts go through the choice per difficulty. The order matters, since
 * folding and choosing are tried only on charts already found in bounds.
 */
#pragma once
// What every chart reader promises, checked on each fuzz input: a refusal says why in one
// line; a song that reads has sound charts that fold and choose within their bounds.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "songs/formats/formats.hpp"

namespace kes::fuzz {

[[noreturn]] inline void fail(const char* target, const std::string& what) {
  std::fprintf(stderr, "%s: %s\n", target, what.c_str());
  std::abort();
}

inline void checkSong(const char* target, const std::optional<ImportedSong>& song,
                      const std::string& error) {
  if (!song) {
    if (error.empty()) fail(target, "refused without a message");
    if (error.find('\n') != std::string::npos) fail(target, "a refusal of several lines: " + error);
    return;
  }
  if (song->charts.empty()) fail(target, "a song without charts");
  for (const auto& chart : song->charts) {
    if (chart.keys < 1 || chart.notes.empty() || chart.notes.size() > kMaxChartNotes)
      fail(target, "chart \"" + chart.name + "\" has bad keys or note count");
    for (std::size_t i = 0; i < chart.notes.size(); ++i) {
      const auto& n = chart.notes[i];
      // The isfinite test is needed because a NaN would pass both comparisons on seconds.
      if (!std::isfinite(n.seconds) || n.seconds < 0 || n.seconds > kMaxNoteSeconds || n.lane < 0 ||
          n.lane >= chart.keys)
        fail(target, "a note out of bounds in \"" + chart.name + "\"");
      if (i > 0) {
        const auto& p = chart.notes[i - 1];
        // Notes rise by time, then by lane: lanes 0 and 2 at 1.5 s pass, while 2 before 0, or 0
        // twice, fails.
        if (p.seconds > n.seconds || (p.seconds == n.seconds && p.lane >= n.lane))
          fail(target, "notes out of order or repeated in \"" + chart.name + "\"");
      }
    }
    // Folding may leave fewer notes than the chart had, but not more and not none.
    const ImportedChart folded = foldedChart(chart);
    if (folded.keys != playLanes(chart.keys) || folded.notes.empty() ||
        folded.notes.size() > chart.notes.size())
      fail(target, "folding \"" + chart.name + "\" lost its lanes");
    for (const auto& n : folded.notes) {
      if (n.lane < 0 || n.lane >= folded.keys) fail(target, "a folded lane out of range");
    }
  }
  std::string why;
  const auto chosen = chooseCharts(song->charts, {}, why);
  if (!chosen || chosen->size() != static_cast<std::size_t>(kDifficulties))
    fail(target, "no choice of charts: " + why);
  for (int index : *chosen) {
    // An index of -1 stands for a difficulty without a chart; INSANE, at index 2, may not have it.
    if (index < -1 || index >= static_cast<int>(song->charts.size()))
      fail(target, "a chosen chart out of range");
  }
  if ((*chosen)[2] < 0) fail(target, "a song with charts has none for INSANE");
}

}  // namespace kes::fuzz
