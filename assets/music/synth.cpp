#include "assets/music/synth.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace kes::synth {

namespace {

constexpr int kBlock = 2048;
constexpr std::int64_t kFadeFrames = 441;
constexpr float kRate = static_cast<float>(kSampleRate);
constexpr float kTwoPi = 6.28318530718f;
// The DC blocker's pole: a high-pass near 5 Hz, far under any note.
constexpr float kDcPole = 1.0f - kTwoPi * 5.0f / kRate;

struct Noise {
  std::uint32_t s;
  float next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return static_cast<float>(static_cast<std::int32_t>(s)) * (1.0f / 2147483648.0f);
  }
};

// A sine from a phase in [0, 1), by a parabola refined once: cheap and smooth enough.
inline float fastSine(float p) {
  const float t = 2.0f * p - 1.0f;
  const float y = 4.0f * t * (1.0f - std::fabs(t));
  return -(0.225f * (y * std::fabs(y) - y) + y);
}

inline float wave(Wave w, float p) {
  switch (w) {
    case Wave::Sine:
      return fastSine(p);
    case Wave::Triangle:
      return 4.0f * std::fabs(p - 0.5f) - 1.0f;
    case Wave::Saw:
      return 2.0f * p - 1.0f;
    case Wave::Square:
      return p < 0.5f ? 0.7f : -0.7f;
    case Wave::Pulse:
      return p < 0.25f ? 0.8f : -0.27f;
  }
  return 0;
}

float msToSamples(float ms) { return std::max(1.0f, ms * kRate / 1000.0f); }

// --- drum kit: each hit is a short sample made once per render -------------------------------

std::vector<float> makeDrum(Instr d, const Score& score) {
  const int kit = score.kit;
  const float tune = std::clamp(score.kitTune, 0.5f, 2.0f);
  const float ring = std::clamp(score.kitDecay, 0.3f, 3.0f);
  Noise n{0x1234567u + static_cast<std::uint32_t>(d) * 977u + static_cast<std::uint32_t>(kit)};
  auto len = [ring](float s) { return static_cast<std::size_t>(s * ring * kRate); };
  std::vector<float> b;
  switch (d) {
    case Instr::Kick: {
      b.resize(len(kit == 1 ? 0.45f : 0.3f));
      const float top = (kit == 2 ? 260.0f : 150.0f) * tune;
      const float bottom = (kit == 1 ? 42.0f : 50.0f) * tune;
      float phase = 0;
      for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = i / kRate;
        const float f = bottom + (top - bottom) * std::exp(-t * 28.0f);
        phase += f / kRate;
        phase -= std::floor(phase);
        const float body = kit == 2 ? (phase < 0.5f ? 0.8f : -0.8f) : fastSine(phase);
        b[i] = body * std::exp(-t * (kit == 1 ? 6.0f : 10.0f) / ring) +
               (i < 40 ? n.next() * 0.3f : 0.0f);
      }
      break;
    }
    case Instr::Snare:
    case Instr::Clap: {
      b.resize(len(0.22f));
      float phase = 0, hp = 0, prev = 0;
      for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = i / kRate;
        phase += 185.0f * tune / kRate;
        phase -= std::floor(phase);
        const float x = n.next();
        hp = 0.7f * (hp + x - prev);
        prev = x;
        float env = std::exp(-t * (kit == 2 ? 30.0f : 22.0f) / ring);
        if (d == Instr::Clap) {
          // Three quick claps, then the tail.
          const float burst = std::fmod(t, 0.011f) < 0.004f && t < 0.033f ? 1.0f : 0.35f;
          b[i] = hp * env * burst;
        } else {
          b[i] = 0.55f * fastSine(phase) * std::exp(-t * 35.0f) + 0.7f * hp * env;
        }
      }
      break;
    }
    case Instr::Hat:
    case Instr::OpenHat:
    case Instr::Crash: {
      const float seconds = d == Instr::Hat ? 0.06f : d == Instr::OpenHat ? 0.3f : 1.6f;
      const float decay = (d == Instr::Hat ? 70.0f : d == Instr::OpenHat ? 12.0f : 2.6f) / ring;
      b.resize(len(seconds));
      float prev = 0, hp = 0;
      for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = i / kRate;
        float x = n.next();
        if (kit == 2) x = x > 0 ? 0.6f : -0.6f;
        hp = 0.5f * (hp + x - prev);
        prev = x;
        b[i] = hp * std::exp(-t * decay) * (d == Instr::Crash ? 0.8f : 0.6f);
      }
      break;
    }
    case Instr::Click: {
      b.resize(static_cast<std::size_t>(0.015f * kRate));  // the same in every kit
      for (std::size_t i = 0; i < b.size(); ++i) {
        const float t = i / kRate;
        // Starts at its crest, so the click is heard from its first sample.
        b[i] = fastSine(std::fmod(t * 2000.0f + 0.25f, 1.0f)) * (1.0f - t / 0.015f);
      }
      break;
    }
    default:
      break;
  }
  // Every hit but the chart click rises over its first 0.7 ms instead of jumping from silence:
  // still an onset on its sample, without the click of a step.
  if (d != Instr::Click) {
    for (std::size_t i = 0; i < b.size() && i < 32; ++i) b[i] *= static_cast<float>(i + 1) / 32.0f;
  }
  return b;
}

bool isDrum(Instr i) { return i >= Instr::Kick && i <= Instr::Click; }

struct Voice {
  const Event* e;
  std::int64_t end;  // first sample after the voice
  float phase[6] = {0, 0, 0, 0, 0, 0};
  float env = 0, lp = 0, lp2 = 0;
  Noise noise{0};
};

struct Shape {
  float attack, decayCoef, sustain, releaseStep, lpCoef;
};

// One tonal voice over `n` samples from `from`: oscillators (chord notes, each optionally
// doubled and detuned), the envelope in its three stretches, and the low-pass.
template <Wave W>
void tonal(Voice& v, const Timbre& tb, const Shape& sh, std::int64_t from, std::int64_t n,
           float* dst) {
  const Event& e = *v.e;
  float inc[6];
  int oscs = 0;
  const float det = tb.detune != 0 ? std::exp2(tb.detune / 1200.0f) : 0.0f;
  // Only the lowest note is doubled: a chord's detuned root already sounds wide.
  bool first = true;
  for (float f : {e.freq, e.freq2, e.freq3}) {
    if (f <= 0) continue;
    inc[oscs++] = f / kRate;
    if (det != 0 && first) inc[oscs++] = f * det / kRate;
    first = false;
  }
  const float norm = 1.0f / static_cast<float>(std::max(1, oscs));
  const float g = e.gain * norm;
  std::int64_t pos = from - e.start;
  const std::int64_t attackEnd = static_cast<std::int64_t>(sh.attack);
  std::int64_t i = 0;
  while (i < n) {
    // The stretch of the envelope this run of samples lies in.
    const int stage = pos < attackEnd ? 0 : pos < e.length ? 1 : 2;
    const std::int64_t stageEnd = stage == 0 ? attackEnd : stage == 1 ? e.length : INT64_MAX;
    const std::int64_t run = std::min(n - i, stageEnd - pos);
    float env = v.env, lp = v.lp;
    for (std::int64_t k = 0; k < run; ++k) {
      if (stage == 0) {
        env = static_cast<float>(pos + k + 1) / sh.attack;
      } else if (stage == 1) {
        env = sh.sustain + (env - sh.sustain) * sh.decayCoef;
      } else {
        env = std::max(0.0f, env - sh.releaseStep);
      }
      float x = 0;
      for (int o = 0; o < oscs; ++o) {
        float p = v.phase[o] + inc[o];
        p -= static_cast<float>(p >= 1.0f);
        v.phase[o] = p;
        x += wave(W, p);
      }
      lp += sh.lpCoef * (x - lp);
      dst[i + k] += g * env * lp;
    }
    v.env = env;
    v.lp = lp;
    i += run;
    pos += run;
  }
}

// What a pass over a score reads and never changes: its events in start order, the drum
// samples, the envelope shapes.
struct Track {
  std::int64_t frames = 0;
  float master = 1;
  Timbre timbres[kTonalCount];
  Shape shapes[kTonalCount];
  std::vector<const Event*> events;
  std::array<std::vector<float>, 16> drums;
};

// `events` must outlive the track: it points into them.
void prepare(Track& t, const Score& score, const std::vector<Event>& events, unsigned parts) {
  t.frames = std::max<std::int64_t>(0, score.frames);
  t.master = score.master;
  for (const Event& e : events) {
    if ((e.part & parts) && e.start < score.frames && e.gain > 0) t.events.push_back(&e);
  }
  std::stable_sort(t.events.begin(), t.events.end(),
                   [](const Event* a, const Event* b) { return a->start < b->start; });
  for (const Event* e : t.events) {
    auto& d = t.drums[static_cast<int>(e->instr)];
    if (isDrum(e->instr) && d.empty()) d = makeDrum(e->instr, score);
  }
  for (int i = 0; i < kTonalCount; ++i) {
    const Timbre& tb = score.timbres[i];
    t.timbres[i] = tb;
    const float cutoff = 150.0f * std::exp2(tb.brightness * 7.0f);
    t.shapes[i] = {msToSamples(tb.attackMs), std::exp(-3.0f / msToSamples(tb.decayMs)), tb.sustain,
                   1.0f / msToSamples(tb.releaseMs),
                   std::min(1.0f, 1.0f - std::exp(-kTwoPi * cutoff / kRate))};
  }
}

// Everything a pass carries from one block to the next: small, so it can be kept every few
// blocks and a pass resumed from there.
struct State {
  std::int64_t b0 = 0;  // first frame of the next block
  std::size_t nextEvent = 0;
  std::vector<Voice> active;
  Limiter limiter{kSampleRate};
  float dc = 0, dcIn = 0, dc2 = 0, dc2In = 0;
  std::size_t mostVoices = 0;  // the most voices sounding at once so far
};

// Makes the block at s.b0 into `out` (its min(kBlock, frames - b0) samples) and moves s on.
// `block` is kBlock floats of scratch.
void renderBlock(const Track& t, State& s, float* block, std::int16_t* out) {
  const std::int64_t b0 = s.b0;
  const std::int64_t b1 = std::min<std::int64_t>(b0 + kBlock, t.frames);
  std::fill(block, block + kBlock, 0.0f);
  while (s.nextEvent < t.events.size() && t.events[s.nextEvent]->start < b1) {
    const Event* e = t.events[s.nextEvent++];
    Voice v{e, 0};
    if (isDrum(e->instr)) {
      v.end = e->start + static_cast<std::int64_t>(t.drums[static_cast<int>(e->instr)].size());
    } else if (e->instr == Instr::Swoosh) {
      v.end = e->start + e->length;
      v.noise.s = 0xACE1u + static_cast<std::uint32_t>(e->start);
    } else {
      const Shape& sh = t.shapes[static_cast<int>(e->instr)];
      v.end = e->start + e->length + static_cast<std::int64_t>(1.0f / sh.releaseStep) + 1;
    }
    s.active.push_back(v);
  }
  s.mostVoices = std::max(s.mostVoices, s.active.size());
  for (Voice& v : s.active) {
    const Event& e = *v.e;
    const std::int64_t from = std::max(b0, e.start), to = std::min(b1, v.end);
    float* dst = block + (from - b0);
    const std::int64_t n = to - from;
    if (n <= 0) continue;
    if (isDrum(e.instr)) {
      const float* src = t.drums[static_cast<int>(e.instr)].data() + (from - e.start);
      for (std::int64_t i = 0; i < n; ++i) dst[i] += e.gain * src[i];
      continue;
    }
    if (e.instr == Instr::Swoosh) {
      // A soft swoosh: noise through a band that opens and closes with a sine-shaped swell,
      // its level the swell squared, so it rises from and falls back to silence.
      for (std::int64_t i = 0; i < n; ++i) {
        const float tt = static_cast<float>(from + i - e.start) / static_cast<float>(e.length);
        const float swell = fastSine(0.5f * std::min(tt, 0.9999f));
        const float x = kTwoPi * (500.0f + 2500.0f * swell) / kRate;
        const float a = x / (1.0f + x);
        v.lp += a * (v.noise.next() - v.lp);
        v.lp2 += a * (v.lp - v.lp2);
        v.env += 0.02f * (v.lp2 - v.env);  // the band's floor, about 150 Hz
        dst[i] += e.gain * swell * swell * (v.lp2 - v.env) * 3.0f;
      }
      continue;
    }
    const int ti = static_cast<int>(e.instr);
    const Timbre& tb = t.timbres[ti];
    switch (tb.wave) {
      case Wave::Sine:
        tonal<Wave::Sine>(v, tb, t.shapes[ti], from, n, dst);
        break;
      case Wave::Triangle:
        tonal<Wave::Triangle>(v, tb, t.shapes[ti], from, n, dst);
        break;
      case Wave::Saw:
        tonal<Wave::Saw>(v, tb, t.shapes[ti], from, n, dst);
        break;
      case Wave::Square:
        tonal<Wave::Square>(v, tb, t.shapes[ti], from, n, dst);
        break;
      case Wave::Pulse:
        tonal<Wave::Pulse>(v, tb, t.shapes[ti], from, n, dst);
        break;
    }
  }
  std::erase_if(s.active, [&](const Voice& v) { return v.end <= b1; });
  // The output stage: gain, DC removed, the limiter (which leaves everything under -1 dBFS
  // alone), and the last few milliseconds faded so a sound never stops on a step.
  const std::int64_t fadeFrom = t.frames - kFadeFrames;
  for (std::int64_t i = b0; i < b1; ++i) {
    const float x = block[i - b0] * t.master;
    s.dc = x - s.dcIn + kDcPole * s.dc;
    s.dcIn = x;
    // Limiting a lopsided wave shifts its mean: a second blocker takes that out too, the
    // clamp only shaving its tiny overshoot.
    const float l = s.limiter.process(s.dc);
    s.dc2 = l - s.dc2In + kDcPole * s.dc2;
    s.dc2In = l;
    float u = std::clamp(s.dc2, -Limiter::kThreshold, Limiter::kThreshold);
    if (i > fadeFrom) u *= static_cast<float>(t.frames - 1 - i) / kFadeFrames;
    const float q = u * 32767.0f;
    out[i - b0] = static_cast<std::int16_t>(static_cast<int>(q + (q >= 0 ? 0.5f : -0.5f)));
  }
  s.b0 = b1;
}

}  // namespace

float midiHz(float note) { return 440.0f * std::exp2((note - 69.0f) / 12.0f); }

Pcm render(const Score& score, unsigned parts) {
  Track t;
  prepare(t, score, score.events, parts);
  Pcm out;
  out.samples.assign(static_cast<std::size_t>(t.frames), 0);
  std::vector<float> block(kBlock);
  State s;
  while (s.b0 < t.frames) renderBlock(t, s, block.data(), out.samples.data() + s.b0);
  return out;
}

// A score made as it is read. The pass that makes it keeps the state every few blocks; a
// reader starts from the nearest kept state at or before where it is asked to read. The pass
// runs in steps (make()); the stream is read only once it has run to the end.
class ScoreStream final : public PcmStream {
 public:
  ScoreStream(const Score& score, unsigned parts, int every) : every_(std::max(1, every)) {
    // Only the events that sound are kept, in start order, so the pointers of the track and
    // of every kept voice stay valid for the stream's life.
    for (const Event& e : score.events) {
      if ((e.part & parts) && e.start < score.frames && e.gain > 0) events_.push_back(e);
    }
    std::stable_sort(events_.begin(), events_.end(),
                     [](const Event& a, const Event& b) { return a.start < b.start; });
    events_.shrink_to_fit();
    prepare(track_, score, events_, parts);
    track_.events.shrink_to_fit();
    const std::int64_t blocks = (track_.frames + kBlock - 1) / kBlock;
    kept_.reserve(static_cast<std::size_t>((blocks + every_ - 1) / every_));
    passBlock_.resize(kBlock);
    passOut_.resize(kBlock);
  }

  // Up to `blocks` more blocks of the pass that keeps the states; true once it has run to
  // the end (and its working buffers are let go).
  bool make(std::int64_t blocks) {
    for (std::int64_t i = 0; i < blocks && pass_.b0 < track_.frames; ++i, ++passBlocks_) {
      if (passBlocks_ % every_ == 0) kept_.push_back(pass_);
      renderBlock(track_, pass_, passBlock_.data(), passOut_.data());
    }
    if (pass_.b0 < track_.frames) return false;
    if (!passBlock_.empty()) {
      mostVoices_ = pass_.mostVoices;
      pass_ = State{};
      passBlock_ = {};
      passOut_ = {};
    }
    return true;
  }
  ScoreStream(const ScoreStream&) = delete;
  ScoreStream& operator=(const ScoreStream&) = delete;

  std::int64_t frames() const override { return track_.frames; }
  std::size_t bytes() const override {
    std::size_t n = sizeof(*this) + events_.capacity() * sizeof(Event) +
                    track_.events.capacity() * sizeof(void*) +  // pointers into events_
                    kept_.capacity() * sizeof(State);
    for (const auto& d : track_.drums) n += d.capacity() * sizeof(float);
    for (const State& s : kept_) n += s.active.capacity() * sizeof(Voice);
    return n;
  }
  std::unique_ptr<PcmReader> reader() const override;

  const Track& track() const { return track_; }
  int every() const { return every_; }
  const State& kept(std::int64_t block) const {
    return kept_[static_cast<std::size_t>(block / every_)];
  }
  std::size_t mostVoices() const { return mostVoices_; }

 private:
  int every_;
  std::vector<Event> events_;
  Track track_;
  std::vector<State> kept_;  // the state before blocks 0, every, 2 every ...
  std::size_t mostVoices_ = 0;
  State pass_;  // the pass so far
  std::int64_t passBlocks_ = 0;
  std::vector<float> passBlock_;
  std::vector<std::int16_t> passOut_;
};

namespace {

class ScoreReader final : public PcmReader {
 public:
  explicit ScoreReader(const ScoreStream& s) : s_(s), scratch_(kBlock), block_(kBlock) {
    // Room for the most voices the track ever sounds at once: restoring a kept state and
    // playing on never allocate.
    state_.active.reserve(s_.mostVoices());
  }

  void seek(std::int64_t frame) override { pos_ = std::clamp<std::int64_t>(frame, 0, s_.frames()); }

  int read(std::int16_t* out, int frames) override {
    int done = 0;
    while (done < frames && pos_ < s_.frames()) {
      if (blockStart_ < 0 || pos_ < blockStart_ || pos_ >= blockStart_ + kBlock)
        makeBlock(pos_ / kBlock * kBlock);
      const std::int64_t inBlock = std::min<std::int64_t>(kBlock, s_.frames() - blockStart_);
      const int run =
          static_cast<int>(std::min<std::int64_t>(frames - done, blockStart_ + inBlock - pos_));
      std::copy_n(block_.data() + (pos_ - blockStart_), run, out + done);
      done += run;
      pos_ += run;
    }
    return done;
  }

 private:
  // Makes the block that starts at b0: on from where this reader is when that is no farther
  // than the kept state before b0, else from that state.
  void makeBlock(std::int64_t b0) {
    const std::int64_t keptAt = b0 / kBlock / s_.every() * s_.every() * kBlock;
    if (state_.b0 > b0 || state_.b0 < keptAt) state_ = s_.kept(b0 / kBlock);
    while (state_.b0 < b0) renderBlock(s_.track(), state_, scratch_.data(), block_.data());
    renderBlock(s_.track(), state_, scratch_.data(), block_.data());
    blockStart_ = b0;
  }

  const ScoreStream& s_;
  State state_;
  std::vector<float> scratch_;
  std::vector<std::int16_t> block_;
  std::int64_t blockStart_ = -1;  // first frame of block_; -1: none made yet
  std::int64_t pos_ = 0;
};

}  // namespace

std::unique_ptr<PcmReader> ScoreStream::reader() const {
  return std::make_unique<ScoreReader>(*this);
}

std::shared_ptr<const PcmStream> stream(const Score& score, unsigned parts, int checkpointBlocks) {
  auto s = std::make_shared<ScoreStream>(score, parts, checkpointBlocks);
  s->make(std::numeric_limits<std::int64_t>::max());
  return s;
}

StreamMaker::StreamMaker(const Score& score, unsigned parts, int checkpointBlocks)
    : stream_(std::make_shared<ScoreStream>(score, parts, checkpointBlocks)) {}

StreamMaker::~StreamMaker() = default;

bool StreamMaker::step(int blocks) {
  done_ = done_ || stream_->make(std::max(1, blocks));
  return done_;
}

std::shared_ptr<const PcmStream> StreamMaker::stream() const { return done_ ? stream_ : nullptr; }

}  // namespace kes::synth
