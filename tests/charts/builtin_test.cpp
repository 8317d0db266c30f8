// The ten built-in charts: valid, with the figures of the level table, and exactly what the
// generator's recipes produce.
#include "charts/builtin.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "charts/builtin_charts.hpp"
#include "charts/chart_check.hpp"
#include "charts/generator.hpp"
#include "charts/import.hpp"

namespace kes {
namespace {

// One row of expected figures. A first of 0 leaves only validity, entries and track checked for
// that level. codes[i] counts lane code i + 1 without the end marker, so in a full row the codes
// plus one give entries: level 1 has 43 + 76 + 112 + 83 + 67 = 381 notes, and 382 entries.
struct Figures {
  int level;
  int track;
  long entries;
  long long first, lastNote, endMarker;  // 0 = not fixed
  long codes[5];
  long long smallestGap;
  double medianGap;
};

// The level table (levels 7 and 10 fix only the entry count).
const Figures kTable[] = {
    {1, 2, 382, 11, 4592, 4710, {43, 76, 112, 83, 67}, 3, 13},
    {2, 8, 559, 8, 5993, 6086, {62, 170, 145, 114, 67}, 2, 8},
    {3, 11, 605, 8, 9839, 9929, {53, 131, 167, 166, 87}, 2, 11},
    {4, 7, 777, 47, 7904, 8123, {96, 249, 175, 148, 108}, 1, 8},
    {5, 3, 660, 13, 9124, 9233, {59, 163, 218, 150, 69}, 2, 10},
    {6, 0, 914, 221, 13707, 13829, {136, 235, 227, 187, 128}, 3, 14},
    {7, 1, 1105, 0, 0, 0, {0, 0, 0, 0, 0}, 0, 0},
    {8, 12, 1304, 90, 13501, 13625, {135, 362, 363, 261, 182}, 1, 7},
    {9, 10, 1623, 70, 12736, 12895, {386, 354, 396, 267, 219}, 1, 7},
    {10, 9, 2751, 0, 0, 0, {0, 0, 0, 0, 0}, 0, 0},
};

// Charts an author recorded and imported are not the generator's: its checks skip them.
bool generated(int level) {
  // Static, so the list is read once per test process, and every call answers from the same set.
  static const auto recorded = recordedLevels(std::string(KES_SOURCE_DIR) + "/charts/data");
  return !recorded.count(level);
}

TEST(BuiltinCharts, MeetTheLevelTable) {
  for (const Figures& f : kTable) {
    SCOPED_TRACE("level " + std::to_string(f.level));
    std::vector<std::string> alarm, nota;
    Tablaturas(f.level, alarm, nota);
    const ChartStats s = chartStats({alarm, nota});
    EXPECT_TRUE(s.valid) << s.error;
    EXPECT_EQ(s.entries, f.entries);
    EXPECT_EQ(builtinTrack(f.level), f.track);
    // The skip comes after the count and the track, so the rows for levels 7 and 10 are still held
    // to those.
    if (f.first == 0) continue;
    EXPECT_EQ(s.firstTime, f.first);
    EXPECT_EQ(s.lastNote, f.lastNote);
    EXPECT_EQ(s.endMarker, f.endMarker);
    for (int c = 0; c < 5; ++c) EXPECT_EQ(s.codes[c], f.codes[c]) << "code " << c + 1;
    EXPECT_EQ(s.smallestGap, f.smallestGap);
    EXPECT_EQ(s.medianGap, f.medianGap);
  }
}

TEST(BuiltinCharts, FreeChartsFitTheirTracks) {
  for (int level : {7, 10}) {
    const ChartStats s = chartStats(*builtinChart(level));
    // The figures are optionals, so the end marker must be known to exist before the lines below
    // dereference it.
    ASSERT_TRUE(s.endMarker);
    // Times are in ticks, 60 to the second: the marker may come at most 15000 ticks, or 250
    // seconds, into the track.
    EXPECT_LE(*s.endMarker, 250 * 60) << level;
    EXPECT_GE(*s.endMarker - *s.lastNote, 60) << level;
    EXPECT_GE(*s.smallestGap, 2) << level;
  }
}

TEST(BuiltinCharts, EmbeddedFilesAreTheRepositoryFilesAndTheGeneratorsOutput) {
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    if (!generated(level)) continue;
    const std::string name = std::to_string(builtinTrack(level)) + ".txt";
    // Binary mode keeps line endings as they are, since the comparisons below are byte for byte.
    std::ifstream in(std::string(KES_SOURCE_DIR) + "/charts/data/" + name, std::ios::binary);
    std::stringstream file;
    file << in.rdbuf();
    EXPECT_EQ(file.str(), builtinChartFile(level));
    // From here on this local hides the function generated(), which is why the skip above has to
    // come first.
    const auto generated = generateChart(*levelSong(level));
    // With the check above this ties all three together: the file equals both the embedded copy
    // and the fresh output.
    EXPECT_EQ(recorderText(name, generated.chart), file.str())
        << "run kestrune-chart generate after changing a recipe";
  }
}

TEST(BuiltinCharts, LanesMoveWithoutAbsurdJumpsOrFastRepeats) {
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    if (!generated(level)) continue;
    const ChartText& c = *builtinChart(level);
    const auto notes = readChartNotes(c.Alarm_, c.Nota_);
    // The end marker is the one entry that makes no note. Equality here shows that no other entry
    // was skipped, so neighbours in notes are neighbours in the chart.
    ASSERT_EQ(notes.size() + 1, c.entries());
    for (std::size_t i = 1; i < notes.size(); ++i) {
      const int jump = std::abs(notes[i].lane - notes[i - 1].lane);
      // Lanes run from 1 to 5, so the only move this forbids is between the two outermost lanes.
      EXPECT_LE(jump, 3) << "entry " << notes[i].entry;
      // A lane may repeat only after 12 ticks or more: the same lane 11 ticks later fails, 12
      // ticks later passes.
      if (notes[i].time - notes[i - 1].time < 12) {
        EXPECT_NE(jump, 0) << "entry " << notes[i].entry;
      }
    }
  }
}

TEST(BuiltinCharts, NotesLieOnTheSongGridOrJustBeforeIt) {
  // Every note is a grid cell's tick or a grace note the song's grace gap before one.
  for (int level = 1; level <= 10; ++level) {
    SCOPED_TRACE("level " + std::to_string(level));
    if (!generated(level)) continue;
    const LevelSong& song = *levelSong(level);
    std::set<long> grid;
    // lastCell is itself part of the song, hence the inclusive bound.
    for (long cell = song.firstCell; cell <= song.lastCell; ++cell)
      grid.insert(song.tickOfCell(cell));
    const ChartText& c = *builtinChart(level);
    long offGrid = 0;
    for (const auto& n : readChartNotes(c.Alarm_, c.Nota_)) {
      const long t = static_cast<long>(n.time);
      if (grid.count(t)) continue;
      ++offGrid;
      // The note is early, so the gap is added to find its cell: with a gap of 3, a note at 97
      // needs a grid tick at 100.
      EXPECT_TRUE(grid.count(t + song.graceTicks)) << "entry " << n.entry << " at " << t;
    }
    // Each generated chart must hold at least one grace note, or the check inside the loop would
    // never have run.
    EXPECT_GT(offGrid, 0);
  }
}

}  // namespace
}  // namespace kes
