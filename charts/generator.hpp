#pragma once
// Builds a level's chart from its song's tune: the composed melody's notes on the song's grid,
// small deterministic edits until the chart meets its figures, lanes that follow the tune.
#include <memory>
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

// The tune of built-in level `level` (1-10), made once and kept (a level track's lead plays it);
// null outside 1-10.
const GeneratedTune* levelTune(int level);

// Makes levelTune(level) a few of the fitting's edits at a time, for a caller without threads
// that spreads it over its display frames (made at once it held a phone's frame up for tens of
// milliseconds); kept once done, after which levelTune() costs nothing.
class LevelTuneSteps {
 public:
  explicit LevelTuneSteps(int level);
  ~LevelTuneSteps();
  LevelTuneSteps(const LevelTuneSteps&) = delete;
  LevelTuneSteps& operator=(const LevelTuneSteps&) = delete;
  // Up to `edits` more edits; true once the tune is kept (at once when it was kept already, or
  // for a level that has none).
  bool step(int edits);

 private:
  struct Fitting;
  int level_;
  std::unique_ptr<Fitting> fitting_;
};

}  // namespace kes
