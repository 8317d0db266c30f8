// The short sounds: three jingles on the track indices no level uses, and the effects.
#include <cmath>

#include "assets/music/scores.hpp"
#include "charts/builtin_charts.hpp"

namespace kes::music {

std::int64_t levelFrames(int level);
synth::Score levelScore(int level, bool clicks);

namespace {

using synth::Instr;
using synth::Wave;

struct Note {
  float beat;   // start, in beats
  float beats;  // length
  int midi;     // 0 = drum hit
  Instr instr;
  float gain;
};

// Lengths in seconds by sound index. framesOf() and jingle() both read them, so the announced
// length and the score's own length agree.
constexpr float kSecondsOf[16] = {0, 0, 0, 0, 4.0f, 3.5f, 5.0f, 0, 0, 0, 0, 0, 0, 1.8f, 3.2f, 0.7f};

// `master` sets each sound's loudness near the tracks' -16 LUFS.
synth::Score fromNotes(float bpm, float seconds, std::initializer_list<Note> notes, int kit,
                       float master) {
  synth::Score sc;
  sc.frames = static_cast<std::int64_t>(seconds * kSampleRate);
  sc.kit = kit;
  sc.master = master;
  // Sets timbres for the four pitched instruments only; chord() plays on Pad and so depends on
  // this setup.
  sc.timbres[static_cast<int>(Instr::Lead)] = {Wave::Square, 6, 3, 250, 0.5f, 120, 0.55f};
  sc.timbres[static_cast<int>(Instr::Bass)] = {Wave::Triangle, 0, 3, 300, 0.6f, 150, 0.6f};
  sc.timbres[static_cast<int>(Instr::Pad)] = {Wave::Saw, 10, 40, 900, 0.6f, 300, 0.3f};
  sc.timbres[static_cast<int>(Instr::Pluck)] = {Wave::Triangle, 0, 1, 120, 0.1f, 200, 0.7f};
  // Samples per beat: at 140 bpm a beat lasts 0.4286 s, so a note at beat 3 starts 1.286 s in. The
  // casts below drop the fraction of a sample.
  const double spb = 60.0 / bpm * kSampleRate;
  for (const Note& n : notes) {
    // A midi of 0 does two things: it sets the pitch to 0 and sends the event to kDrums instead of
    // kLead.
    synth::Event e{static_cast<std::int64_t>(n.beat * spb),
                   static_cast<std::int32_t>(n.beats * spb),
                   n.midi ? synth::midiHz(static_cast<float>(n.midi)) : 0.0f,
                   n.gain,
                   n.instr,
                   static_cast<std::uint8_t>(n.midi ? synth::kLead : synth::kDrums)};
    // Events keep the list's order, which need not be by time: the rising arpeggio lists its
    // beat-0 kick after notes at beat 3.
    sc.events.push_back(e);
  }
  return sc;
}

// Takes the score by value and hands it back with one more event, so calls can be chained. The
// three pitches share a single Pad event through freq2 and freq3. The bpm has to match the one
// given to fromNotes(), or the chord drifts from the notes.
synth::Score chord(synth::Score sc, float bpm, float beat, float beats, int a, int b, int c,
                   float g) {
  const double spb = 60.0 / bpm * kSampleRate;
  synth::Event e{static_cast<std::int64_t>(beat * spb),
                 static_cast<std::int32_t>(beats * spb),
                 synth::midiHz(static_cast<float>(a)),
                 g,
                 Instr::Pad,
                 synth::kChords};
  e.freq2 = synth::midiHz(static_cast<float>(b));
  e.freq3 = synth::midiHz(static_cast<float>(c));
  sc.events.push_back(e);
  return sc;
}

synth::Score jingle(int index) {
  // The table is read before the switch, so the index must lie within it; scoreOf() filters out
  // negative values and those from kSoundCount up.
  const float secs = kSecondsOf[index];
  switch (index) {
    case 4: {  // a bright rising arpeggio and a landing
      // The last notes end at beat 5.5, or 2.36 s, which leaves about 1.6 s of the 4 s for the
      // sound to die away.
      auto sc = fromNotes(140, secs,
                          {{0, 0.5f, 67, Instr::Pluck, 0.4f},
                           {0.5f, 0.5f, 72, Instr::Pluck, 0.4f},
                           {1, 0.5f, 76, Instr::Pluck, 0.4f},
                           {1.5f, 0.5f, 79, Instr::Pluck, 0.4f},
                           {2, 0.5f, 77, Instr::Pluck, 0.4f},
                           {2.5f, 0.5f, 74, Instr::Pluck, 0.4f},
                           {3, 2.5f, 72, Instr::Lead, 0.35f},
                           {3, 2.5f, 48, Instr::Bass, 0.4f},
                           {0, 0, 0, Instr::Kick, 0.5f},
                           {3, 0, 0, Instr::Kick, 0.5f},
                           {3, 0, 0, Instr::Crash, 0.3f}},
                          2, 1.25f);
      return chord(sc, 140, 3, 2.5f, 60, 64, 67, 0.18f);
    }
    case 5: {  // a mellow minor turn
      auto sc = fromNotes(100, secs,
                          {{0, 1, 69, Instr::Pluck, 0.4f},
                           {1, 1, 72, Instr::Pluck, 0.4f},
                           {2, 0.5f, 71, Instr::Pluck, 0.4f},
                           {2.5f, 2.0f, 69, Instr::Lead, 0.3f},
                           {0, 4, 45, Instr::Bass, 0.4f}},
                          0, 1.25f);
      // An A minor chord (57, 60, 64) held for 4.5 beats, until the last lead note ends: 2.7 s at
      // 100 bpm.
      return chord(sc, 100, 0, 4.5f, 57, 60, 64, 0.16f);
    }
    case 6: {  // a slow swell with a bell-like tune
      auto sc = fromNotes(90, secs,
                          {{1, 1, 74, Instr::Pluck, 0.4f},
                           {2, 1, 78, Instr::Pluck, 0.4f},
                           {3, 1, 81, Instr::Pluck, 0.4f},
                           {4, 2.5f, 79, Instr::Pluck, 0.45f},
                           {0, 7, 43, Instr::Bass, 0.35f}},
                          0, 1.45f);
      return chord(sc, 90, 0, 6.5f, 55, 59, 62, 0.2f);
    }
    case snd_fail: {  // a falling phrase that sinks into a low tone
      // Two semitone steps down (70, 69, 68), then a drop to 61 with the bass two octaves under it
      // at 37.
      return fromNotes(150, secs,
                       {{0, 0.5f, 70, Instr::Lead, 0.4f},
                        {0.5f, 0.5f, 69, Instr::Lead, 0.4f},
                        {1, 0.5f, 68, Instr::Lead, 0.4f},
                        {1.5f, 2.5f, 61, Instr::Lead, 0.4f},
                        {1.5f, 2.5f, 37, Instr::Bass, 0.45f},
                        {1.5f, 0, 0, Instr::Kick, 0.5f}},
                       0, 1.0f);
    }
    case snd_gg: {  // the fanfare of a completed level
      auto sc = fromNotes(150, secs,
                          {{0, 0.33f, 67, Instr::Lead, 0.35f},
                           {0.33f, 0.33f, 67, Instr::Lead, 0.35f},
                           {0.67f, 0.33f, 67, Instr::Lead, 0.35f},
                           {1, 1, 72, Instr::Lead, 0.4f},
                           {2, 1, 71, Instr::Lead, 0.35f},
                           {3, 0.5f, 74, Instr::Lead, 0.35f},
                           {3.5f, 4, 76, Instr::Lead, 0.4f},
                           {1, 1, 48, Instr::Bass, 0.4f},
                           {2, 1, 43, Instr::Bass, 0.4f},
                           {3.5f, 4, 48, Instr::Bass, 0.45f},
                           {1, 0, 0, Instr::Kick, 0.5f},
                           {1, 0, 0, Instr::Crash, 0.35f},
                           {3.5f, 0, 0, Instr::Kick, 0.5f},
                           {3.5f, 0, 0, Instr::Crash, 0.4f},
                           {2, 0, 0, Instr::Snare, 0.35f},
                           {3, 0, 0, Instr::Snare, 0.35f}},
                          0, 0.95f);
      // This chord lasts from beat 1 to 3.5, exactly where the next one takes over, so their
      // written lengths do not overlap.
      sc = chord(sc, 150, 1, 2.5f, 60, 64, 67, 0.16f);
      return chord(sc, 150, 3.5f, 3.5f, 60, 64, 67, 0.2f);
    }
    case snd_traniscion: {
      // Built without fromNotes(), so kit, master and timbres keep the Score defaults; the one
      // swoosh fills the whole length.
      synth::Score sc;
      sc.frames = static_cast<std::int64_t>(secs * kSampleRate);
      sc.events.push_back(
          {0, static_cast<std::int32_t>(sc.frames), 0, 0.28f, Instr::Swoosh, synth::kDrums});
      return sc;
    }
    default:
      return {};
  }
}

}  // namespace

// A result of 0 means no level. The range check comes first, so levelOfTrack() only sees indices
// below kTrackCount.
int levelOfSound(int index) { return index >= 0 && index < kTrackCount ? levelOfTrack(index) : 0; }

std::int64_t framesOf(int index) {
  if (index < 0 || index >= kSoundCount) return 0;
  if (const int level = levelOfSound(index)) return levelFrames(level);
  // Must stay the same product and cast as the frames set in jingle(), or the two lengths differ.
  return static_cast<std::int64_t>(kSecondsOf[index] * kSampleRate);
}

synth::Score scoreOf(int index, bool clicks) {
  if (index < 0 || index >= kSoundCount) return {};
  // Only level scores take `clicks`; the short sounds ignore it.
  if (const int level = levelOfSound(index)) return levelScore(level, clicks);
  return jingle(index);
}

}  // namespace kes::music
