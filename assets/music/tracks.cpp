// The level tracks: drums, bass and chords on the song grid, a lead voice on the chart notes.
#include <algorithm>
#include <array>
#include <cmath>

#include "assets/music/scores.hpp"
#include "charts/builtin_charts.hpp"
#include "charts/chart_check.hpp"
#include "charts/generator.hpp"
#include "charts/melody.hpp"
#include "charts/songs.hpp"

namespace kes::music {

namespace {

using synth::Event;
using synth::Instr;
using synth::Timbre;
using synth::Wave;
// Drum and bass patterns are one bar of cells: 'x' hit; for the bass 'r' root, 'f' fifth,
// 'o' octave, '.' rest.
struct Style {
  const char* kick;
  const char* snare;
  const char* hat;
  const char* bass;
  int kit;
  float kitTune, kitDecay;  // the kit's pitch and length, so each song has its own drums
  Timbre lead, bass_, pad;
  float leadGain, bassGain, padGain, drumGain, master;
};

// Timbres: wave, detune (cents), attack, decay, sustain, release (ms), brightness.
const Style kStyles[10] = {
    // 1 A bouncy march: brass-like square lead, oom-pah bass, acoustic kit.
    {"x.......x.......",
     "....x.......x...",
     "x.x.x.x.x.x.x.x.",
     "r...f...r...f...",
     0,
     1.0f,
     1.0f,
     {Wave::Square, 0, 1, 90, 0.3f, 25, 0.55f},
     {Wave::Triangle, 0, 2, 150, 0.5f, 30, 0.6f},
     {Wave::Triangle, 6, 30, 600, 0.6f, 200, 0.4f},
     0.42f,
     0.31f,
     0.16f,
     0.54f,
     1.06f},
    // 2 A whirling 6/8 dance: plucked saw lead, brushed kit, a droning pad.
    {"x.....",
     "...x..",
     "xxxxxx",
     "r..f..",
     0,
     1.15f,
     0.6f,
     {Wave::Saw, 0, 1, 70, 0.15f, 30, 0.5f},
     {Wave::Triangle, 0, 2, 200, 0.4f, 40, 0.5f},
     {Wave::Saw, 8, 40, 900, 0.5f, 300, 0.25f},
     0.66f,
     0.33f,
     0.20f,
     0.57f,
     1.17f},
    // 3 Hurried rock: detuned saw lead, saw bass in eighths.
    {"x.....x.x.......",
     "....x.......x...",
     "x.x.x.x.x.x.x.x.",
     "r.r.r.r.r.r.f.o.",
     0,
     0.95f,
     1.0f,
     {Wave::Saw, 7, 1, 150, 0.35f, 30, 0.5f},
     {Wave::Saw, 0, 2, 120, 0.5f, 30, 0.3f},
     {Wave::Square, 0, 20, 500, 0.5f, 150, 0.3f},
     0.53f,
     0.30f,
     0.15f,
     0.48f,
     1.04f},
    // 4 A bright chiptune: thin pulse lead, arpeggiating bass, chip kit.
    {"x.....x...x.....",
     "....x.......x...",
     "..x...x...x...x.",
     "r.o.f.o.r.o.f.o.",
     2,
     1.0f,
     1.0f,
     {Wave::Pulse, 0, 1, 80, 0.3f, 20, 0.7f},
     {Wave::Triangle, 0, 1, 100, 0.6f, 20, 0.7f},
     {Wave::Square, 0, 10, 400, 0.4f, 100, 0.35f},
     0.47f,
     0.26f,
     0.18f,
     0.51f,
     1.06f},
    // 5 Battle music: brass-saw lead, pedal bass, a heavy low-tuned kit.
    {"x.x...x.x.x...x.",
     "....x.......x...",
     "x.x.x.x.x.x.x.x.",
     "rrr.rrr.rr.rr.o.",
     0,
     0.9f,
     1.1f,
     {Wave::Saw, 12, 1, 120, 0.4f, 30, 0.45f},
     {Wave::Square, 0, 1, 90, 0.5f, 20, 0.3f},
     {Wave::Saw, 10, 30, 700, 0.5f, 200, 0.2f},
     0.48f,
     0.23f,
     0.18f,
     0.34f,
     1.11f},
    // 6 A slow 12/8 anthem: electric-piano lead, soft electronic kit, a wide pad.
    {"x.....x..x..",
     "......x.....",
     "x..x..x..x..",
     "r.....f..o..",
     1,
     0.9f,
     1.3f,
     {Wave::Triangle, 3, 1, 160, 0.25f, 60, 0.75f},
     {Wave::Saw, 0, 2, 160, 0.5f, 40, 0.25f},
     {Wave::Saw, 12, 60, 900, 0.6f, 300, 0.3f},
     0.60f,
     0.35f,
     0.20f,
     0.37f,
     0.98f},
    // 7 Half-time metal: square lead over 16th riffs, galloping saw bass, double kicks.
    {"xx.xxx.xxx.xxx.x",
     "........x.......",
     "x...x...x...x...",
     "r.rrr.rrr.rrf.ff",
     0,
     0.85f,
     1.0f,
     {Wave::Square, 15, 1, 110, 0.35f, 25, 0.5f},
     {Wave::Saw, 0, 1, 80, 0.5f, 20, 0.35f},
     {Wave::Saw, 14, 20, 600, 0.6f, 150, 0.22f},
     0.40f,
     0.29f,
     0.16f,
     0.25f,
     1.21f},
    // 8 An infernal 12/8 shuffle: reedy pulse lead, walking bass, acoustic kit.
    {"x.....x..x..",
     "...x.....x..",
     "x.xx.xx.xx.x",
     "r..f..r..o..",
     0,
     1.05f,
     0.9f,
     {Wave::Pulse, 4, 1, 120, 0.35f, 25, 0.6f},
     {Wave::Saw, 0, 2, 140, 0.5f, 40, 0.3f},
     {Wave::Square, 6, 40, 800, 0.5f, 200, 0.25f},
     0.36f,
     0.32f,
     0.14f,
     0.46f,
     1.20f},
    // 9 Glitchy electro: bleeping sine lead, square sub bass, electronic kit with claps.
    {"x...x...x...x...",
     "....x.......x...",
     "x.xxx.x.x.xxx.xx",
     "r.r.o.r.r.f.o.r.",
     1,
     1.0f,
     0.8f,
     {Wave::Sine, 0, 1, 90, 0.35f, 20, 0.9f},
     {Wave::Square, 0, 1, 100, 0.5f, 20, 0.3f},
     {Wave::Saw, 10, 50, 800, 0.55f, 250, 0.25f},
     0.30f,
     0.26f,
     0.15f,
     0.37f,
     1.13f},
    // 10 A sky-high sprint: wide detuned saw lead, octave bass, broken electronic beat.
    {"x.........x.....",
     "....x.......x...",
     "x.x.x.x.x.x.x.x.",
     "r.o.r.o.f.o.r.o.",
     1,
     1.1f,
     0.9f,
     {Wave::Saw, 14, 1, 80, 0.3f, 20, 0.6f},
     {Wave::Saw, 0, 1, 100, 0.5f, 20, 0.3f},
     {Wave::Saw, 12, 40, 700, 0.55f, 200, 0.3f},
     0.42f,
     0.30f,
     0.14f,
     0.40f,
     1.07f},
};

// A scale degree of the song at `octaves` from the lead's register.
float degreeNote(const LevelSong& song, int degree, int octaves) {
  return static_cast<float>(degreeMidi(song, degree) + 12 * octaves);
}

bool at(const char* pattern, int cell) { return pattern[cell] != '.'; }

// The tune's pitch for every chart note: the composed melody when the chart is the one the
// generator made from it, otherwise (a recorded chart) chord tones chosen by the lanes.
std::vector<float> leadNotes(int level, const LevelSong& song,
                             const std::vector<ChartNote>& notes) {
  std::vector<float> out;
  // Kept once made: the fitting is most of what a level's score costs, and a song screen asks
  // for the same few scores again and again.
  const GeneratedTune& g = *levelTune(level);
  bool same = g.ticks.size() == notes.size();
  for (std::size_t i = 0; same && i < notes.size(); ++i)
    same = static_cast<double>(g.ticks[i]) == notes[i].time;
  if (same) {
    for (int p : g.pitches) out.push_back(static_cast<float>(p));
    return out;
  }
  static constexpr int kLaneDegree[5] = {0, 2, 4, 5, 7};
  const double ticksPerBar = song.cellTicks() * song.cellsPerBar();
  const double origin = song.tickOfCell(0);
  for (const ChartNote& n : notes) {
    const long bar = static_cast<long>(std::floor((n.time - origin + 0.5) / ticksPerBar));
    const int lane = std::clamp(n.lane, 1, 5);
    out.push_back(degreeNote(song, chordAtBar(song, std::max(0L, bar)) + kLaneDegree[lane - 1], 0));
  }
  return out;
}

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
  sc.kitTune = st.kitTune;
  sc.kitDecay = st.kitDecay;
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
  const ChartText& chart = *builtinChart(level);
  const auto notes = readChartNotes(chart.Alarm_, chart.Nota_);
  // Lead notes per bar, so the pad steps back under dense runs.
  const double ticksPerBar = song.cellTicks() * perBar;
  const double origin = song.tickOfCell(0);
  auto barOf = [&](double tick) {
    return std::max(0L, static_cast<long>(std::floor((tick - origin + 0.5) / ticksPerBar)));
  };
  std::vector<int> perBarNotes(static_cast<std::size_t>(song.totalBars() + 2), 0);
  for (const ChartNote& n : notes) {
    const long b = barOf(n.time);
    if (b < static_cast<long>(perBarNotes.size())) ++perBarNotes[static_cast<std::size_t>(b)];
  }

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
    const int root = chordAtBar(song, bar);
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
          (at(st.snare, c) || (fill && c % song.unitCells == 0 && c % 2 == 0)))
        add(t, 1, 0, dg * (fill ? 0.6f : 0.8f), Instr::Snare, synth::kDrums);
      if (at(st.hat, c)) {
        const bool open = k == SectionKind::Chorus && c % (perBar / 2) == perBar / 4;
        add(t, 1, 0, dg * (k == SectionKind::Break ? 0.25f : 0.4f),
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
        add(t, len, synth::midiHz(degreeNote(song, deg, -2)), st.bassGain, Instr::Bass,
            synth::kBass);
      }
    }
    // Chords: one held voice per bar, quieter under a dense lead so every note is heard.
    const long endCell = std::min<long>((bar + 1) * perBar, song.lastCell);
    const std::int64_t t = bar == 0 ? 0 : sampleOf(bar * perBar);
    const int dense = perBarNotes[static_cast<std::size_t>(bar)];
    const float duck = dense > perBar / 2 ? 0.55f : dense > perBar / 4 ? 0.8f : 1.0f;
    const float g =
        st.padGain * duck * (k == SectionKind::Break || k == SectionKind::Intro ? 1.3f : 1.0f);
    Event e{t,
            static_cast<std::int32_t>(sampleOf(endCell) - t),
            synth::midiHz(degreeNote(song, root, -1)),
            g,
            Instr::Pad,
            synth::kChords};
    e.freq2 = synth::midiHz(degreeNote(song, root + 2, -1));
    e.freq3 = synth::midiHz(degreeNote(song, root + 4, -1));
    if (t >= 0 && e.length > 0) sc.events.push_back(e);
  }
  // The final hit on the last note: crash, kick, and the tonic chord ringing to the end.
  const std::int64_t fin = sampleOf(song.lastCell);
  add(fin, 1, 0, st.drumGain * 0.7f, Instr::Crash, synth::kDrums);
  add(fin, 1, 0, st.drumGain, Instr::Kick, synth::kDrums);
  const std::int64_t ring = sc.frames - fin - 44100 / 4;
  add(fin, ring, synth::midiHz(degreeNote(song, 0, -2)), st.bassGain, Instr::Bass, synth::kBass);
  Event last{fin,
             static_cast<std::int32_t>(std::max<std::int64_t>(1, ring)),
             synth::midiHz(degreeNote(song, 0, -1)),
             st.padGain * 1.3f,
             Instr::Pad,
             synth::kChords};
  last.freq2 = synth::midiHz(degreeNote(song, 2, -1));
  last.freq3 = synth::midiHz(degreeNote(song, 4, -1));
  sc.events.push_back(last);

  // The lead: the tune, one note on every chart note, short enough in runs that each note
  // starts from silence and is heard.
  const std::vector<float> pitch = leadNotes(level, song, notes);
  const std::int64_t longest =
      static_cast<std::int64_t>(song.cellTicks() * song.cellsPerBeat * 1.5) * kSamplesPerTick;
  for (std::size_t i = 0; i < notes.size(); ++i) {
    const std::int64_t t = static_cast<std::int64_t>(std::llround(notes[i].time)) * kSamplesPerTick;
    const std::int64_t next =
        i + 1 < notes.size()
            ? static_cast<std::int64_t>(std::llround(notes[i + 1].time)) * kSamplesPerTick
            : t + longest;
    const std::int64_t len =
        std::max<std::int64_t>(kSamplesPerTick / 2, std::min(longest, (next - t) * 6 / 10));
    const bool grace = next - t <= song.graceTicks * kSamplesPerTick;
    add(t, len, synth::midiHz(pitch[i]), st.leadGain * (grace ? 0.7f : 1.0f), Instr::Lead,
        synth::kLead);
    if (clicks) add(t, 1, 0, 0.5f, Instr::Click, synth::kClicks);
  }
  return sc;
}

}  // namespace kes::music
