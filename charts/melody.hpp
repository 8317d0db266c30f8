#pragma once
// The tune of each level's song, composed from its motifs: phrases of four bars (a motif, the
// motif again over the next chords, a variation, an answer), sections that come back varied.
// The chart generator takes its notes from here and the synthesiser plays them, so the lanes
// and the lead voice follow the same tune.
#include <vector>

#include "charts/songs.hpp"

namespace kes {

struct MelodyNote {
  long cell;
  int degree;  // scale degree from the song's tonic (7 = an octave up)
};

// The composed melody, before the chart fitting adds or drops notes; sorted by cell.
std::vector<MelodyNote> composeMelody(const LevelSong& song);
// The chord root (a scale degree) under a bar.
int chordAtBar(const LevelSong& song, long bar);
// The MIDI note of a scale degree of the song's lead.
int degreeMidi(const LevelSong& song, int degree);
// The degree of a motif cell: '.' holds (-100), '0'-'9', 'a'-'c' 10-12, 'A'-'D' -1 to -4.
int motifDegree(char c);
inline constexpr int kNoNote = -100;

}  // namespace kes
