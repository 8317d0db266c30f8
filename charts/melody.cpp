#include "charts/melody.hpp"

#include <algorithm>
#include <string>

namespace kes {

namespace {

// Highest and lowest degrees the lead reaches: the tune folds back by an octave beyond them.
constexpr int kTop = 12, kBottom = -4;

const std::vector<int>& progression(const LevelSong& s, SectionKind k) {
  switch (k) {
    case SectionKind::Build:
    case SectionKind::Chorus:
      return s.chorusChords;
    case SectionKind::Break:
    case SectionKind::Bridge:
      return s.bridgeChords;
    default:
      return s.verseChords;
  }
}

struct Place {
  SectionKind kind;
  long barInSection;
  long sectionBars;
  int occurrence;  // how many sections of this kind came before
};

Place placeOf(const LevelSong& s, long bar) {
  long start = 0;
  int seen[7] = {0, 0, 0, 0, 0, 0, 0};
  for (const Section& sec : s.sections) {
    if (bar < start + sec.bars)
      return {sec.kind, bar - start, sec.bars, seen[static_cast<int>(sec.kind)]};
    ++seen[static_cast<int>(sec.kind)];
    start += sec.bars;
  }
  return {SectionKind::Outro, bar - start, 1, 1};
}

// Which motif a bar plays, by its place in a four-bar phrase.
const std::string& motifFor(const LevelSong& s, const Place& p) {
  const bool answer = p.barInSection % 4 == 3 || p.barInSection == p.sectionBars - 1;
  const Motifs& m = s.motifs;
  switch (p.kind) {
    case SectionKind::Intro:
      return answer ? m.verseB : m.intro;
    case SectionKind::Verse:
      return answer ? m.verseB : m.verseA;
    case SectionKind::Build:
      return m.build;
    case SectionKind::Chorus:
      return answer ? m.chorusB : m.chorusA;
    case SectionKind::Break:
      return answer ? m.verseB : m.bridge;
    case SectionKind::Bridge:
      return answer ? m.chorusB : m.bridge;
    case SectionKind::Outro:
      return answer ? m.verseB : m.chorusA;
  }
  return m.verseA;
}

}  // namespace

int motifDegree(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'c') return 10 + (c - 'a');
  if (c >= 'A' && c <= 'D') return -1 - (c - 'A');
  return kNoNote;
}

int chordAtBar(const LevelSong& s, long bar) {
  const Place p = placeOf(s, bar);
  const auto& prog = progression(s, p.kind);
  if (prog.empty()) return 0;
  return prog[static_cast<std::size_t>(p.barInSection % static_cast<long>(prog.size()))];
}

int degreeMidi(const LevelSong& s, int degree) {
  const int oct = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  return s.tonicMidi + s.scale[static_cast<std::size_t>(degree - oct * 7)] + 12 * oct;
}

std::vector<MelodyNote> composeMelody(const LevelSong& s) {
  std::vector<MelodyNote> out;
  const int perBar = s.cellsPerBar();
  const long bars = (s.lastCell + perBar) / perBar;
  for (long bar = 0; bar < bars; ++bar) {
    const Place p = placeOf(s, bar);
    const std::string& motif = motifFor(s, p);
    const int root = chordAtBar(s, bar);
    // Variations when a section comes back: the chorus lifts its third bar by a third, the
    // verse turns its third bar upside down around its first note.
    const bool third = p.barInSection % 4 == 2 && p.occurrence > 0;
    int first = kNoNote;
    for (int c = 0; c < perBar && c < static_cast<int>(motif.size()); ++c) {
      int d = motifDegree(motif[static_cast<std::size_t>(c)]);
      if (d == kNoNote) continue;
      if (first == kNoNote) first = d;
      if (third && p.kind == SectionKind::Chorus) d += 2;
      if (third && p.kind == SectionKind::Verse) d = 2 * first - d;
      int deg = root + d;
      while (deg > kTop) deg -= 7;
      while (deg < kBottom) deg += 7;
      const long cell = bar * perBar + c;
      if (cell < s.firstCell || cell > s.lastCell) continue;
      out.push_back({cell, deg});
    }
  }
  // The song starts on its first note and ends on the tonic, held.
  if (out.empty() || out.front().cell != s.firstCell) out.insert(out.begin(), {s.firstCell, 0});
  if (out.back().cell != s.lastCell) out.push_back({s.lastCell, 0});
  out.back().degree = 0;
  return out;
}

}  // namespace kes
