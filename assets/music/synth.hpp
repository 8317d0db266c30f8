#pragma once
// Our synthesiser: a score is a list of timed events (notes and drum hits) rendered block by
// block into mono 16-bit samples. Events start on exact sample positions, so a note placed at
// a chart time sounds at that time to the sample.
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/sounds.hpp"
#include "platform/limiter.hpp"

namespace kes::synth {

enum class Instr : std::uint8_t {
  Lead,
  Bass,
  Pad,
  Pluck,  // tonal voices, shaped by the score's timbres
  Kick,
  Snare,
  Hat,
  OpenHat,
  Clap,
  Crash,
  Click,   // drum samples of the score's kit
  Swoosh,  // filtered noise sweep
};
inline constexpr int kTonalCount = 4;

enum Part : unsigned { kDrums = 1, kBass = 2, kChords = 4, kLead = 8, kClicks = 16, kAll = 31 };

enum class Wave : std::uint8_t { Sine, Triangle, Saw, Square, Pulse };

struct Timbre {
  Wave wave = Wave::Square;
  float detune = 0;  // second oscillator's detune in cents (0 = single oscillator)
  float attackMs = 3;
  float decayMs = 200;  // time for the envelope to fall most of the way to sustain
  float sustain = 0.5f;
  float releaseMs = 40;
  float brightness = 0.5f;  // one-pole low-pass: 0 dark .. 1 open
};

struct Event {
  std::int64_t start;   // sample
  std::int32_t length;  // samples the note is held (drums: ignored)
  float freq;           // Hz (drums: ignored)
  float gain;
  Instr instr;
  std::uint8_t part;  // a Part bit
  // Up to two further notes sounded by the same voice (chords); 0 = none.
  float freq2 = 0, freq3 = 0;
};

struct Score {
  std::int64_t frames = 0;
  std::vector<Event> events;
  Timbre timbres[kTonalCount];
  int kit = 0;          // drum kit: 0 acoustic, 1 electronic, 2 chip
  float kitTune = 1;    // the kit's drums pitched up (> 1) or down
  float kitDecay = 1;   // and rung longer (> 1) or damped
  float master = 1.0f;  // gain before the output stage
};

// Peak the output never exceeds: -1 dBFS, held by the limiter.
inline constexpr float kCeiling = Limiter::kThreshold;

float midiHz(float note);

// Renders the events of `parts` (Part bits). Deterministic for the same score.
Pcm render(const Score& score, unsigned parts = kAll);

// Blocks of 2048 frames between the states a stream keeps. A seek makes up to this many
// blocks, about 0.4 ms for level 10's track, whose ~570 states take 0.2 MB of the 0.9 MB it
// holds (bench/music/stream_bench).
inline constexpr int kCheckpointBlocks = 8;

// The same sound as render(), sample for sample, made as it is read. Making it is one pass
// over the score that keeps the state every `checkpointBlocks` blocks and no samples.
std::shared_ptr<const PcmStream> stream(const Score& score, unsigned parts = kAll,
                                        int checkpointBlocks = kCheckpointBlocks);

class ScoreStream;

// stream() in steps, for a caller without threads that spreads the making over its frames:
// the same stream, sample for sample, once step() has said it is made.
class StreamMaker {
 public:
  explicit StreamMaker(const Score& score, unsigned parts = kAll,
                       int checkpointBlocks = kCheckpointBlocks);
  ~StreamMaker();
  StreamMaker(const StreamMaker&) = delete;
  StreamMaker& operator=(const StreamMaker&) = delete;
  // Up to `blocks` (at least one) more blocks of the making; true once the stream is made.
  bool step(int blocks);
  // The stream once made; null before.
  std::shared_ptr<const PcmStream> stream() const;

 private:
  std::shared_ptr<ScoreStream> stream_;
  bool done_ = false;
};

}  // namespace kes::synth
