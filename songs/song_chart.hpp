#pragma once
// A user song's chart file: the recorder's text form (a section, "Nota_[i]" and "Alarm_[i]"
// keys), with times in ticks of 1/60 s from the first sample of the decoded audio, written with
// six decimals so that a note keeps its time to the microsecond. Notes of a chord share a
// time. A recorder file reads as one too: its whole ticks are the same unit.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "songs/library.hpp"

namespace kes {

inline constexpr double kSongTicksPerSecond = 60.0;

// The chart file's text: the notes in time order, then the end marker at `endSeconds`.
std::string songChartText(const std::vector<SongNote>& notes, double endSeconds);

struct SongChartRead {
  std::optional<std::vector<SongNote>> notes;  // in time order
  std::string error;                           // why the text is no chart
};

// Reads entries 1 up to the first end marker; an entry whose lane is not 1-5 or whose time is
// not a number of at least 0 is skipped, as the level controller skips it. Refused: no
// entries at all, a hole in the numbering, more than the recorder's limit of entries.
SongChartRead readSongChart(std::string_view text);

// The lanes a chart of these notes plays on: its highest lane, at least 3.
int songChartLanes(const std::vector<SongNote>& notes);

}  // namespace kes
