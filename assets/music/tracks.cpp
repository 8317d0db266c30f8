// The level tracks: drums, bass and chords on the song grid, a lead voice on the chart notes.
#include <array>
#include <cmath>

#include "assets/music/scores.hpp"
#include "charts/builtin_charts.hpp"
#include "charts/chart_check.hpp"
#include "charts/songs.hpp"

namespace kes::music {

namespace {

using synth::Event;
using synth::Instr;
using synth::Timbre;
using synth::Wave;
using Scale = std::array<int, 7>;

constexpr Scale kMajor = {0, 2, 4, 5, 7, 9, 11};
constexpr Scale kMinor = {0, 2, 3, 5, 7, 8, 10};
constexpr Scale kHarmonic = {0, 2, 3, 5, 7, 8, 11};
constexpr Scale kDorian = {0, 2, 3, 5, 7, 9, 10};
constexpr Scale kPhrygian = {0, 1, 3, 5, 7, 8, 10};
constexpr Scale kLydian = {0, 2, 4, 6, 7, 9, 11};

// Drum and bass patterns are one bar of cells: 'x' hit; for the bass 'r' root, 'f' fifth,
// 'o' octave, '.' rest.
struct Style {
  int tonic;  // MIDI note of the key's tonic in the bass register
  Scale scale;
  std::vector<int> verse, chorus;  // chord roots as scale degrees, one per chord span
  int chordBars;
  const char* kick;
  const char* snare;
  const char* hat;
  const char* bass;
  int kit;
  Timbre lead, bass_, pad;
  float leadGain, bassGain, padGain, drumGain, master;
};

//                    wave            detune attack decay sustain release brightness
const Style kStyles[10] = {
    // 1 Dummy: F major, oom-pah bass, chip drums, a square lead that bounces.
    {41,
     kMajor,
     {0, 3, 4, 0},
     {3, 4, 0, 5},
     1,
     "x.......x.......",
     "....x.......x...",
     "x.x.x.x.x.x.x.x.",
     "r...f...r...f...",
     2,
     {Wave::Square, 0, 2, 120, 0.35f, 40, 0.55f},
     {Wave::Triangle, 0, 2, 150, 0.5f, 30, 0.6f},
     {Wave::Triangle, 6, 30, 600, 0.6f, 200, 0.4f},
     0.369f,
     0.308f,
     0.231f,
     0.537f,
     0.900f},
    // 2 Spider Dance: D harmonic minor in 6/8, plucked lead, light brushes.
    {38,
     kHarmonic,
     {0, 3, 4, 0},
     {0, 5, 3, 4},
     2,
     "x.....",
     "...x..",
     "xxxxxx",
     "r..f..",
     0,
     {Wave::Saw, 0, 1, 90, 0.15f, 60, 0.5f},
     {Wave::Triangle, 0, 2, 200, 0.4f, 40, 0.5f},
     {Wave::Saw, 8, 40, 900, 0.5f, 300, 0.25f},
     0.661f,
     0.330f,
     0.294f,
     0.574f,
     0.950f},
    // 3 I Got Not Time: E dorian rock, driving eighths in the bass.
    {40,
     kDorian,
     {0, 6, 3, 0},
     {0, 5, 6, 3},
     1,
     "x.....x.x.......",
     "....x.......x...",
     "x.x.x.x.x.x.x.x.",
     "r.r.r.r.r.r.f.o.",
     0,
     {Wave::Saw, 7, 3, 250, 0.45f, 50, 0.5f},
     {Wave::Saw, 0, 2, 120, 0.5f, 30, 0.3f},
     {Wave::Square, 0, 20, 500, 0.5f, 150, 0.3f},
     0.525f,
     0.301f,
     0.218f,
     0.479f,
     0.900f},
    // 4 New Game: G major chiptune, arpeggiating bass, thin pulse lead.
    {43,
     kMajor,
     {0, 5, 3, 4},
     {3, 4, 2, 5},
     1,
     "x.....x...x.....",
     "....x.......x...",
     "..x...x...x...x.",
     "r.o.f.o.r.o.f.o.",
     2,
     {Wave::Pulse, 0, 1, 150, 0.4f, 30, 0.7f},
     {Wave::Triangle, 0, 1, 100, 0.6f, 20, 0.7f},
     {Wave::Square, 0, 10, 400, 0.4f, 100, 0.35f},
     0.465f,
     0.264f,
     0.276f,
     0.506f,
     0.900f},
    // 5 Megalovania: A phrygian battle music, pedal bass, heavy kit.
    {33,
     kPhrygian,
     {0, 1, 0, 6},
     {0, 5, 6, 1},
     1,
     "x.x...x.x.x...x.",
     "....x.......x...",
     "x.x.x.x.x.x.x.x.",
     "rrr.rrr.rr.rr.o.",
     0,
     {Wave::Saw, 12, 2, 200, 0.5f, 50, 0.45f},
     {Wave::Square, 0, 1, 90, 0.5f, 20, 0.3f},
     {Wave::Saw, 10, 30, 700, 0.5f, 200, 0.2f},
     0.484f,
     0.230f,
     0.295f,
     0.335f,
     1.000f},
    // 6 Idols: A major pop, four on the floor, a bright pulse lead over a wide pad.
    {45,
     kMajor,
     {0, 4, 5, 3},
     {3, 4, 5, 0},
     1,
     "x...x...x...x...",
     "....x.......x...",
     "..x...x...x...x.",
     "r..r..r.f..f..o.",
     1,
     {Wave::Pulse, 5, 3, 300, 0.45f, 80, 0.55f},
     {Wave::Saw, 0, 2, 160, 0.5f, 40, 0.25f},
     {Wave::Saw, 12, 60, 900, 0.6f, 300, 0.3f},
     0.599f,
     0.348f,
     0.291f,
     0.366f,
     0.900f},
    // 7 Annihilate: D minor metal, galloping bass, double kicks.
    {38,
     kMinor,
     {0, 5, 6, 0},
     {0, 3, 5, 6},
     1,
     "x.xxx.xxx.xxx.xx",
     "....x.......x...",
     "x...x...x...x...",
     "r.rrr.rrr.rrf.ff",
     0,
     {Wave::Square, 15, 2, 220, 0.55f, 40, 0.5f},
     {Wave::Saw, 0, 1, 80, 0.5f, 20, 0.35f},
     {Wave::Saw, 14, 20, 600, 0.6f, 150, 0.22f},
     0.337f,
     0.292f,
     0.295f,
     0.253f,
     0.950f},
    // 8 Infernoplex: C harmonic minor shuffle in 12/8, an organ-like lead.
    {36,
     kHarmonic,
     {0, 3, 4, 0},
     {0, 5, 3, 4},
     1,
     "x.....x..x..",
     "...x.....x..",
     "x.xx.xx.xx.x",
     "r..f..r..o..",
     0,
     {Wave::Triangle, 4, 4, 300, 0.6f, 60, 0.8f},
     {Wave::Saw, 0, 2, 140, 0.5f, 40, 0.3f},
     {Wave::Square, 6, 40, 800, 0.5f, 200, 0.25f},
     0.280f,
     0.321f,
     0.229f,
     0.456f,
     0.950f},
    // 9 Censored: F# minor electro, a bleeping sine lead, glitchy hats.
    {42,
     kMinor,
     {0, 5, 3, 4},
     {5, 3, 0, 4},
     1,
     "x...x...x...x...",
     "....x.......x...",
     "x.xxx.x.x.xxx.xx",
     "r.r.o.r.r.f.o.r.",
     1,
     {Wave::Sine, 0, 2, 180, 0.6f, 40, 0.9f},
     {Wave::Square, 0, 1, 100, 0.5f, 20, 0.3f},
     {Wave::Saw, 10, 50, 800, 0.55f, 250, 0.25f},
     0.217f,
     0.264f,
     0.319f,
     0.366f,
     0.950f},
    // 10 Freedom Dive: E lydian at full speed, broken beat, a wide detuned lead.
    {40,
     kLydian,
     {0, 1, 4, 0},
     {3, 4, 1, 0},
     1,
     "x.........x.....",
     "....x.......x...",
     "x.x.x.x.x.x.x.x.",
     "r.o.r.o.f.o.r.o.",
     1,
     {Wave::Saw, 14, 1, 140, 0.4f, 40, 0.6f},
     {Wave::Saw, 0, 1, 100, 0.5f, 20, 0.3f},
     {Wave::Saw, 12, 40, 700, 0.55f, 200, 0.3f},
     0.380f,
     0.300f,
     0.273f,
     0.397f,
     0.900f},
};

float degreeNote(const Style& st, int base, int degree) {
  const int oct = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
  const int d = degree - oct * 7;
  return static_cast<float>(base + st.scale[d] + 12 * oct);
}

bool at(const char* pattern, int cell) { return pattern[cell] != '.'; }

}  // namespace

std::int64_t levelFrames(int level) {
  const ChartText* c = builtinChart(level);
  const LevelSong* s = levelSong(level);
  if (!c || !s) return 0;
  // The track ends at the end marker, so the level completes right after its last notes.
  long end = s->endMarker;
  if (c->entries() > 0) {
    if (auto t = chartNumber(c->Alarm_[c->entries()])) end = static_cast<long>(*t);
  }
  return std::max<std::int64_t>(1, end) * kSamplesPerTick;
}

synth::Score levelScore(int level, bool clicks) {
  synth::Score sc;
  const LevelSong& song = *levelSong(level);
  const Style& st = kStyles[level - 1];
  sc.frames = levelFrames(level);
  sc.kit = st.kit;
  sc.master = st.master;
  sc.timbres[static_cast<int>(Instr::Lead)] = st.lead;
  sc.timbres[static_cast<int>(Instr::Bass)] = st.bass_;
  sc.timbres[static_cast<int>(Instr::Pad)] = st.pad;
  sc.timbres[static_cast<int>(Instr::Pluck)] = st.lead;
  const int perBar = song.cellsPerBar();
  auto sampleOf = [&](long cell) {
    return static_cast<std::int64_t>(song.tickOfCell(cell)) * kSamplesPerTick;
  };
  auto add = [&](std::int64_t start, std::int64_t len, float f, float g, Instr in, unsigned part) {
    if (start < 0 || start >= sc.frames || len <= 0) return;
    sc.events.push_back(
        {start, static_cast<std::int32_t>(len), f, g, in, static_cast<std::uint8_t>(part)});
  };
  auto chordAt = [&](long bar) {
    const SectionKind k = song.kindAtBar(bar);
    const auto& prog = (k == SectionKind::Chorus || k == SectionKind::Build) ? st.chorus : st.verse;
    return prog[static_cast<std::size_t>((bar / st.chordBars) % static_cast<long>(prog.size()))];
  };

  // Drums and bass, bar by bar, shaped by the section.
  const long bars = (song.lastCell + perBar - 1) / perBar;
  long sectionStart = 0;
  std::size_t si = 0;
  for (long bar = 0; bar < bars; ++bar) {
    while (si < song.sections.size() && bar >= sectionStart + song.sections[si].bars) {
      sectionStart += song.sections[si].bars;
      ++si;
    }
    const SectionKind k = song.kindAtBar(bar);
    const long secBars = si < song.sections.size() ? song.sections[si].bars : 1;
    const bool firstBar = bar == sectionStart, lastBar = bar == sectionStart + secBars - 1;
    const int root = chordAt(bar);
    for (int c = 0; c < perBar; ++c) {
      const long cell = bar * perBar + c;
      if (cell >= song.lastCell) break;
      const std::int64_t t = sampleOf(cell);
      const float dg = st.drumGain;
      const bool drums = k != SectionKind::Break;
      const bool fill = lastBar && k != SectionKind::Break && c >= perBar * 3 / 4;
      if (drums && k != SectionKind::Intro && at(st.kick, c))
        add(t, 1, 0, dg, Instr::Kick, synth::kDrums);
      if (k == SectionKind::Intro && c == 0 && bar >= sectionStart + secBars / 2)
        add(t, 1, 0, dg, Instr::Kick, synth::kDrums);
      if (drums && k != SectionKind::Intro &&
          (at(st.snare, c) || (fill && c % song.unitCells == 0)))
        add(t, 1, 0, dg * (fill ? 0.7f : 0.8f), Instr::Snare, synth::kDrums);
      if (k == SectionKind::Build && lastBar && c % 2 == 0)
        add(t, 1, 0, dg * 0.5f, Instr::Snare, synth::kDrums);
      if (at(st.hat, c)) {
        const bool open = k == SectionKind::Chorus && c % (perBar / 2) == perBar / 4;
        add(t, 1, 0, dg * (k == SectionKind::Break ? 0.25f : 0.45f),
            open ? Instr::OpenHat : Instr::Hat, synth::kDrums);
      }
      if (k == SectionKind::Chorus && firstBar && c == 0)
        add(t, 1, 0, dg * 0.6f, Instr::Crash, synth::kDrums);
      if (st.kit == 1 && k == SectionKind::Chorus && at(st.snare, c))
        add(t, 1, 0, dg * 0.5f, Instr::Clap, synth::kDrums);
      // Bass: held to its next hit, a touch detached.
      const char b = st.bass[c];
      if (b != '.' && k != SectionKind::Intro) {
        int next = c + 1;
        while (next < perBar && st.bass[next] == '.') ++next;
        const std::int64_t len = (sampleOf(bar * perBar + next) - t) * 85 / 100;
        const int deg = root + (b == 'f' ? 4 : 0) + (b == 'o' ? 7 : 0);
        add(t, len, synth::midiHz(degreeNote(st, st.tonic, deg)), st.bassGain, Instr::Bass,
            synth::kBass);
      }
    }
    // Chords: one held voice per chord span.
    if (bar % st.chordBars == 0) {
      const long endCell = std::min<long>((bar + st.chordBars) * perBar, song.lastCell);
      // The first chord sounds from the track's first sample, also when the grid starts a
      // little before or after it.
      const std::int64_t t = bar == 0 ? 0 : sampleOf(bar * perBar);
      const float g =
          st.padGain * (k == SectionKind::Break || k == SectionKind::Intro ? 1.3f : 1.0f);
      Event e{t,
              static_cast<std::int32_t>(sampleOf(endCell) - t),
              synth::midiHz(degreeNote(st, st.tonic + 12, root)),
              g,
              Instr::Pad,
              synth::kChords};
      e.freq2 = synth::midiHz(degreeNote(st, st.tonic + 12, root + 2));
      e.freq3 = synth::midiHz(degreeNote(st, st.tonic + 12, root + 4));
      if (t >= 0 && e.length > 0) sc.events.push_back(e);
    }
  }
  // The final hit on the last note: crash, kick, and the tonic chord ringing to the end.
  const std::int64_t fin = sampleOf(song.lastCell);
  add(fin, 1, 0, st.drumGain * 0.7f, Instr::Crash, synth::kDrums);
  add(fin, 1, 0, st.drumGain, Instr::Kick, synth::kDrums);
  const std::int64_t ring = sc.frames - fin - 44100 / 4;
  add(fin, ring, synth::midiHz(degreeNote(st, st.tonic, 0)), st.bassGain, Instr::Bass,
      synth::kBass);
  Event last{fin,
             static_cast<std::int32_t>(std::max<std::int64_t>(1, ring)),
             synth::midiHz(degreeNote(st, st.tonic + 12, 0)),
             st.padGain * 1.3f,
             Instr::Pad,
             synth::kChords};
  last.freq2 = synth::midiHz(degreeNote(st, st.tonic + 12, 2));
  last.freq3 = synth::midiHz(degreeNote(st, st.tonic + 12, 4));
  sc.events.push_back(last);

  // The lead: one note on every chart note, its pitch a chord tone chosen by the lane code.
  static constexpr int kLaneDegree[5] = {0, 2, 4, 5, 7};
  const ChartText& chart = *builtinChart(level);
  const auto notes = readChartNotes(chart.Alarm_, chart.Nota_);
  const double ticksPerBar = song.cellTicks() * perBar;
  const double origin = song.tickOfCell(0);
  const std::int64_t longest =
      static_cast<std::int64_t>(song.cellTicks() * song.cellsPerBeat * 1.5) * kSamplesPerTick;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const std::int64_t t = static_cast<std::int64_t>(std::llround(notes[i].time)) * kSamplesPerTick;
    const std::int64_t next =
        i + 1 < notes.size()
            ? static_cast<std::int64_t>(std::llround(notes[i + 1].time)) * kSamplesPerTick
            : t + longest;
    const std::int64_t len =
        std::max<std::int64_t>(kSamplesPerTick, std::min(longest, (next - t) * 9 / 10));
    const long bar = static_cast<long>(std::floor((notes[i].time - origin + 0.5) / ticksPerBar));
    const int deg = chordAt(std::max(0L, bar)) + kLaneDegree[notes[i].lane - 1];
    const bool grace = next - t <= song.graceTicks * kSamplesPerTick;
    add(t, len, synth::midiHz(degreeNote(st, st.tonic + 24, deg)),
        st.leadGain * (grace ? 0.6f : 1.0f), Instr::Lead, synth::kLead);
    if (clicks) add(t, 1, 0, 0.5f, Instr::Click, synth::kClicks);
  }
  return sc;
}

}  // namespace kes::music
