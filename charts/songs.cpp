#include "charts/songs.hpp"

namespace kes {

long LevelSong::tickOfCell(long cell) const {
  const long long num = static_cast<long long>(cell - firstCell) * (lastNote - firstTime);
  const long long den = lastCell - firstCell;
  // floor((2 num + den) / (2 den)): round half up, also for cells before the first note.
  const long long a = 2 * num + den, b = 2 * den;
  long long q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return firstTime + static_cast<long>(q);
}

SectionKind LevelSong::kindAtBar(long bar) const {
  long start = 0;
  for (const Section& s : sections) {
    if (bar < start + s.bars) return s.kind;
    start += s.bars;
  }
  return SectionKind::Outro;
}

int LevelSong::totalBars() const {
  int n = 0;
  for (const Section& s : sections) n += s.bars;
  return n;
}

namespace {

using K = SectionKind;

// Cell counts are chosen so that the first and last notes fall on the grid and a cell is
// within a fraction of a tick of the song's subdivision.
const std::array<LevelSong, 10> kSongs = {{
    // Dummy: a bouncy 138 BPM march in 16ths.
    {1, 2, 4, 4, 2, 0, 704, 11, 4592, 4710, 382, 3, {43, 76, 112, 83, 67}, 13,
     {{4, K::Intro}, {8, K::Verse}, {8, K::Chorus}, {8, K::Verse}, {4, K::Bridge},
      {8, K::Chorus}, {4, K::Outro}}},
    // Spider Dance: a fast 6/8 dance, two beats of three eighths per bar.
    {2, 8, 3, 2, 1, 2, 750, 8, 5993, 6086, 559, 2, {62, 170, 145, 114, 67}, 8,
     {{8, K::Intro}, {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Break},
      {16, K::Verse}, {8, K::Build}, {24, K::Chorus}, {21, K::Outro}}},
    // I Got Not Time: a hurried 164 BPM rock beat.
    {3, 11, 4, 4, 2, 4, 1792, 8, 9839, 9929, 605, 2, {53, 131, 167, 166, 87}, 11,
     {{8, K::Intro}, {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Break},
      {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Bridge}, {8, K::Outro}}},
    // New Game: a bright 112.5 BPM chiptune in running 16ths.
    {4, 7, 4, 4, 1, 10, 992, 47, 7904, 8123, 777, 1, {96, 249, 175, 148, 108}, 8,
     {{4, K::Intro}, {8, K::Verse}, {8, K::Build}, {8, K::Chorus}, {4, K::Break},
      {8, K::Verse}, {8, K::Chorus}, {6, K::Bridge}, {8, K::Chorus}}},
    // Megalovania: a driving 180 BPM minor-key battle beat.
    {5, 3, 4, 4, 2, 2, 1824, 13, 9124, 9233, 660, 2, {59, 163, 218, 150, 69}, 10,
     {{8, K::Intro}, {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Break},
      {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Bridge}, {10, K::Outro}}},
    // Idols: a shining 128.6 BPM pop song.
    {6, 0, 4, 4, 2, 25, 1952, 221, 13707, 13829, 914, 3, {136, 235, 227, 187, 128}, 14,
     {{8, K::Intro}, {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Break},
      {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Bridge}, {8, K::Chorus},
      {10, K::Outro}}},
    // Annihilate: a heavy 150 BPM metal gallop.
    {7, 1, 4, 4, 2, 32, 1568, 222, 9438, 9588, 1105, 2, {0, 0, 0, 0, 0}, 0,
     {{2, K::Intro}, {8, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Break},
      {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Bridge}, {8, K::Outro}}},
    // Infernoplex: a 171 BPM shuffle in 12/8, triplet eighths.
    {8, 12, 3, 4, 1, 4, 1920, 90, 13501, 13625, 1304, 1, {135, 362, 363, 261, 182}, 7,
     {{8, K::Intro}, {16, K::Verse}, {8, K::Build}, {24, K::Chorus}, {8, K::Break},
      {24, K::Verse}, {8, K::Build}, {24, K::Chorus}, {16, K::Bridge}, {24, K::Chorus}}},
    // Censored: a glitchy 128.6 BPM electro track in 16ths.
    {9, 10, 4, 4, 1, 14, 1824, 70, 12736, 12895, 1623, 1, {386, 354, 396, 267, 219}, 7,
     {{8, K::Intro}, {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Break},
      {16, K::Verse}, {8, K::Build}, {16, K::Chorus}, {8, K::Bridge}, {10, K::Chorus}}},
    // Freedom Dive: a 200 BPM sky-high sprint of 16ths.
    {10, 9, 4, 4, 1, 32, 2976, 174, 13422, 13572, 2751, 2, {0, 0, 0, 0, 0}, 0,
     {{2, K::Intro}, {16, K::Verse}, {16, K::Build}, {32, K::Chorus}, {16, K::Break},
      {16, K::Verse}, {16, K::Build}, {32, K::Chorus}, {16, K::Bridge}, {24, K::Chorus}}},
}};

}  // namespace

const LevelSong* levelSong(int level) {
  if (level < 1 || level > 10) return nullptr;
  return &kSongs[level - 1];
}

}  // namespace kes
