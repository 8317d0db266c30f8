#pragma once
// The musical grid and the form of each level's song. The chart generator places notes on this
// grid and the synthesiser plays drums, bass and chords on it, so chart and music share one
// rhythm.
#include <array>
#include <string>
#include <vector>

namespace kes {

enum class SectionKind { Intro, Verse, Build, Chorus, Break, Bridge, Outro };

struct Section {
  int bars;
  SectionKind kind;
};

// One bar each, a character per grid cell: '.' no new note, '0'-'9' and 'a'-'c' scale degrees
// 0-12 above the bar's chord root, 'A'-'D' one to four degrees under it.
struct Motifs {
  std::string intro, verseA, verseB, build, chorusA, chorusB, bridge;
};

struct LevelSong {
  int level;
  int track;         // the level's track index
  int cellsPerBeat;  // cells: the finest regular subdivision of the chart
  int beatsPerBar;
  int unitCells;   // the most common gap between notes, in cells
  int firstCell;   // cell of the first note, counted from the grid origin (bar 0)
  int lastCell;    // cell of the last note: the final hit
  long firstTime;  // ticks of the first note, the last note and the end marker
  long lastNote;
  long endMarker;
  int entries;     // chart entries, the end marker included
  int graceTicks;  // the shortest gap: a grace note this many ticks before its note
  // Figures the chart must meet exactly (0 = free).
  std::array<int, 5> codes;
  double medianGap;
  std::vector<Section> sections;  // the form, from bar 0
  const char* key;                // the key, for people: "F major"
  const char* style;              // what kind of song it is, for people
  int tonicMidi;                  // the lead's tonic
  std::array<int, 7> scale;       // semitones of the mode's degrees
  // Chord roots (scale degrees), one per bar, cycled through each section.
  std::vector<int> verseChords, chorusChords, bridgeChords;
  Motifs motifs;

  int cellsPerBar() const { return cellsPerBeat * beatsPerBar; }
  double cellTicks() const {
    return static_cast<double>(lastNote - firstTime) / (lastCell - firstCell);
  }
  double beatsPerMinute() const { return 3600.0 / (cellTicks() * cellsPerBeat); }
  // The tick of a cell, rounded to the nearest whole tick (exact integer arithmetic, so the
  // first and last cells land exactly on the first and last note).
  long tickOfCell(long cell) const;
  // Section kind at a bar (bars past the form count as the outro).
  SectionKind kindAtBar(long bar) const;
  int totalBars() const;
};

// The ten levels' songs, by level (1-10); nullptr outside.
const LevelSong* levelSong(int level);

}  // namespace kes
