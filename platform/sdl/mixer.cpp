#include "platform/sdl/mixer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kes {

bool CommandQueue::push(const MixCommand& c) {
  std::size_t h = head_.load(std::memory_order_relaxed);
  std::size_t next = (h + 1) % kCapacity;
  if (next == tail_.load(std::memory_order_acquire)) return false;  // full
  ring_[h] = c;
  head_.store(next, std::memory_order_release);
  return true;
}

bool CommandQueue::pop(MixCommand& c) {
  std::size_t t = tail_.load(std::memory_order_relaxed);
  if (t == head_.load(std::memory_order_acquire)) return false;
  c = ring_[t];
  tail_.store((t + 1) % kCapacity, std::memory_order_release);
  return true;
}

// ---- audio thread ----

void MixerCore::publish(int slot) {
  const Voice& v = voices_[slot];
  posWord_[slot].store((std::uint64_t{v.seq} << 40) |
                       (static_cast<std::uint64_t>(std::max<std::int64_t>(0, v.pos)) & kFrameMask));
}

void MixerCore::finish(int slot) {
  Voice& v = voices_[slot];
  publish(slot);
  endedSeq_[slot].store(v.seq);
  v.active = false;
  v.pcm = nullptr;
  v.feed = nullptr;
}

void MixerCore::apply(const MixCommand& c, std::uint64_t blockStart) {
  if (c.op == MixCommand::Op::StopAll || c.op == MixCommand::Op::PauseAll) {
    for (int s = 0; s < kVoices; ++s) {
      if (!voices_[s].active) continue;
      if (c.op == MixCommand::Op::StopAll)
        finish(s);
      else
        voices_[s].paused = true;
    }
    return;
  }
  if (c.slot < 0 || c.slot >= kVoices) return;
  Voice& v = voices_[c.slot];
  switch (c.op) {
    case MixCommand::Op::Play:
      v.pcm = c.pcm;
      v.feed = c.pcm && c.pcm->stream ? c.feed : nullptr;
      v.active = c.pcm && c.pcm->frames() > 0 && (!c.pcm->stream || v.feed);
      v.loop = c.loop;
      v.paused = false;
      v.seq = c.seq;
      // The feed was made for this frame, clamped alike.
      v.pos = std::clamp<std::int64_t>(c.frame, 0, c.pcm ? c.pcm->frames() : 0);
      v.startAt = std::max(c.startAt, blockStart);
      if (v.active)
        publish(c.slot);
      else
        finish(c.slot);
      break;
    case MixCommand::Op::Resume:
      v.paused = false;
      break;
    case MixCommand::Op::Seek:
      v.seq = c.seq;
      if (!v.active) {  // it ended while the seek was on its way
        finish(c.slot);
        break;
      }
      v.pos = std::clamp<std::int64_t>(c.frame, 0, v.pcm->frames());
      if (v.feed) {  // a stream goes on from a feed read ahead from the new position
        v.feed = c.feed;
        if (!v.feed) {
          finish(c.slot);
          break;
        }
      }
      publish(c.slot);
      break;
    default:
      break;
  }
}

void MixerCore::mix(float* out, int frames, int channels, std::int64_t nowMicros) {
  const std::uint64_t blockStart = deviceFrames_.load();
  MixCommand c;
  while (queue_.pop(c)) apply(c, blockStart);

  std::fill(out, out + static_cast<std::size_t>(frames) * channels, 0.0f);
  float g = gain_.load() * volume_.load();
  if (!(g > 0)) g = 0;  // negative or NaN gain is silence
  const float k = g / 32768.0f;
  const std::uint64_t blockEnd = blockStart + static_cast<std::uint64_t>(frames);

  for (int s = 0; s < kVoices; ++s) {
    Voice& v = voices_[s];
    if (!v.active || v.paused || v.startAt >= blockEnd) continue;
    const std::int16_t* data = v.pcm->samples.data();
    const std::int64_t len = static_cast<std::int64_t>(v.pcm->frames());
    int i = static_cast<int>(v.startAt > blockStart ? v.startAt - blockStart : 0);
    bool ended = false;
    while (i < frames) {
      if (v.pos >= len) {
        if (!v.loop) {
          ended = true;
          break;
        }
        v.pos = 0;  // a looped feed reads on from the first frame by itself
      }
      int run = static_cast<int>(std::min<std::int64_t>(frames - i, len - v.pos));
      const std::int16_t* src = streamed_.data();
      if (v.feed) {
        run = std::min(run, static_cast<int>(streamed_.size()));
        v.feed->take(streamed_.data(), run);
      } else {
        src = data + v.pos;
      }
      float* dst = out + static_cast<std::size_t>(i) * channels;
      if (channels == 2) {
        for (int n = 0; n < run; ++n) {
          float x = src[n] * k;
          dst[2 * n] += x;
          dst[2 * n + 1] += x;
        }
      } else {
        for (int n = 0; n < run; ++n) {
          float x = src[n] * k;
          for (int ch = 0; ch < channels; ++ch) dst[n * channels + ch] += x;
        }
      }
      v.pos += run;
      i += run;
    }
    if (!ended && v.pos >= len && !v.loop) ended = true;
    if (ended)
      finish(s);
    else
      publish(s);
  }
  // Two loud sounds at once must not clip: the limiter holds the sum under -1 dBFS.
  limiter_.process(out, frames, channels);

  deviceFrames_.store(blockEnd);
  lastBlockMicros_.store(nowMicros);
  lastBlockFrames_.store(frames);
  blocks_.fetch_add(1);
}

MixerCore::SlotReport MixerCore::report(int slot, std::uint32_t seq) const {
  SlotReport r;
  std::uint64_t w = posWord_[slot].load();
  r.seq = static_cast<std::uint32_t>(w >> 40);
  r.frames = static_cast<std::int64_t>(w & kFrameMask);
  r.ended = endedSeq_[slot].load() == seq;
  return r;
}

// ---- game thread ----

MixerAudio::MixerAudio(Loader loader, Now now, Feeding feeding)
    : loader_(std::move(loader)), now_(std::move(now)), feeder_(feeding == Feeding::Worker) {}

bool MixerAudio::live(int s) const {
  const Slot& sl = slots_[s];
  if (sl.active && sl.waiting) return true;
  return sl.active && !core_.report(s, sl.seq).ended;
}

double MixerAudio::waitedPosition(const Slot& s) const {
  if (s.paused || !now_) return s.requested;
  return s.requested + static_cast<double>(std::max<std::int64_t>(0, now_() - s.waitFrom)) / 1e6;
}

void MixerAudio::startWaiting() {
  for (int s = 0; s < MixerCore::kVoices; ++s) {
    Slot& sl = slots_[s];
    // A paused sound waits on: the mixer has no paused start, and nobody hears it anyway.
    if (!sl.active || !sl.waiting || sl.paused) continue;
    std::shared_ptr<const Pcm> pcm = loader_ ? loader_(sl.index) : nullptr;
    if (!pcm) continue;
    sl.waiting = false;
    double at = waitedPosition(sl);
    const double len = pcm->seconds();
    if (sl.loop && len > 0) at = std::fmod(at, len);
    if (pcm->frames() == 0 || (!sl.loop && at >= len)) {  // it would have ended unheard
      sl.active = false;
      continue;
    }
    // It sounds from the start of the next block: the distance to it is part of the wait.
    if (framesAhead && now_) {
      at += std::max(0.0, framesAhead(now_())) / rate;
      if (sl.loop && len > 0) at = std::fmod(at, len);
      if (!sl.loop && at >= len) {
        sl.active = false;
        continue;
      }
    } else if (now_ && core_.lastBlockFrames() > 0) {
      const double block = static_cast<double>(core_.lastBlockFrames()) / rate;
      const double since = static_cast<double>(now_() - core_.lastBlockMicros()) / 1e6;
      at += std::clamp(block - since, 0.0, block);
      if (sl.loop && len > 0) at = std::fmod(at, len);
      if (!sl.loop && at >= len) {
        sl.active = false;
        continue;
      }
    }
    sl.requested = at;
    const auto frame = static_cast<std::int64_t>(std::llround(at * pcm->sampleRate));
    take(sl, std::move(pcm), frame);
    MixCommand c = playCommand(s);
    c.frame = frame;
    send(c);
  }
}

int MixerAudio::slotOf(int index) const {
  int best = -1;
  for (int s = 0; s < MixerCore::kVoices; ++s)
    if (slots_[s].index == index && live(s) && (best < 0 || slots_[s].order > slots_[best].order))
      best = s;  // the copy started last
  return best;
}

void MixerAudio::send(const MixCommand& c) {
  if (core_.send(c)) return;
  // The callback has stopped taking commands (a lost device). A dropped stop would leave it
  // holding a buffer we could free: from now on nothing is freed.
  if (dropped_++ == 0) std::fprintf(stderr, "kestrune: audio command queue full\n");
}

void MixerAudio::retire(Slot& s) {
  if (s.pcm || s.feed) retired_.push_back({std::move(s.pcm), std::move(s.feed), core_.blocks()});
  s.pcm.reset();
  s.feed.reset();
  s.active = false;
  s.waiting = false;
}

void MixerAudio::take(Slot& s, std::shared_ptr<const Pcm> pcm, std::int64_t frame) {
  s.pcm = std::move(pcm);
  s.feed.reset();
  if (s.pcm && s.pcm->stream) refeed(s, frame);
}

void MixerAudio::refeed(Slot& s, std::int64_t frame) {
  // Made here, not in the callback, which only copies what the feeder read ahead. Its first
  // blocks are read now (a tenth of a millisecond's work): the callback may take the command
  // before the feeder's worker has woken, and on a busy machine that was heard as a track
  // starting a quarter of a second late.
  if (s.feed) retired_.push_back({nullptr, std::move(s.feed), core_.blocks()});
  s.feed = StreamFeed::make(s.pcm->stream, frame, s.loop);
  if (s.feed) s.feed->fill(StreamFeed::kPrime);
  feeder_.add(s.feed);
}

MixCommand MixerAudio::playCommand(int slot) const {
  const Slot& sl = slots_[slot];
  MixCommand c;
  c.op = MixCommand::Op::Play;
  c.slot = slot;
  c.seq = sl.seq;
  c.pcm = sl.pcm.get();
  c.feed = sl.feed.get();
  c.loop = sl.loop;
  return c;
}

void MixerAudio::collect() {
  // A command sent during block b is applied at block b + 1 at the latest, so once block
  // b + 2 has begun nothing can still read a buffer retired during b.
  if (dropped_ > 0) return;
  std::uint64_t done = core_.blocks();
  std::erase_if(retired_, [this, done](const Retired& r) {
    if (done < r.block + 2) return false;
    if (r.feed) feeder_.remove(r.feed.get());
    return true;
  });
  startWaiting();
  feeder_.fillAll();
}

void MixerAudio::prepare(int index) {
  // Asking is enough: the loader makes it ahead, and keeps it for play().
  if (loader_) loader_(index);
}

void MixerAudio::play(int index, int priority, bool loop) {
  collect();
  if (!loader_) return;
  std::shared_ptr<const Pcm> pcm = loader_(index);
  if (pcm && pcm->frames() == 0) return;  // an unknown sound plays nothing
  int chosen = -1;
  for (int s = 0; s < MixerCore::kVoices && chosen < 0; ++s)
    if (!live(s)) chosen = s;
  if (chosen < 0) {  // every voice busy: take the least important, oldest first
    for (int s = 0; s < MixerCore::kVoices; ++s) {
      const Slot& sl = slots_[s];
      if (sl.priority > priority) continue;
      if (chosen < 0 || sl.priority < slots_[chosen].priority ||
          (sl.priority == slots_[chosen].priority && sl.order < slots_[chosen].order))
        chosen = s;
    }
    if (chosen < 0) return;
  }
  Slot& sl = slots_[chosen];
  retire(sl);
  sl.active = true;
  sl.loop = loop;
  sl.paused = false;
  sl.index = index;
  sl.priority = priority;
  sl.order = ++order_;
  sl.requested = 0;
  sl.seq = (sl.seq + 1) & ((1u << MixerCore::kSeqBits) - 1);
  if (sl.seq == 0) sl.seq = 1;
  sl.waiting = !pcm;
  sl.waitFrom = now_ ? now_() : 0;
  if (sl.waiting) return;  // collect() starts it once it is made
  take(sl, std::move(pcm), 0);
  send(playCommand(chosen));
}

void MixerAudio::stopAll() {
  for (Slot& s : slots_) retire(s);
  MixCommand c;
  c.op = MixCommand::Op::StopAll;
  send(c);
  collect();
}

void MixerAudio::pauseAll() {
  for (Slot& s : slots_)
    if (s.active) {
      if (s.waiting) s.requested = waitedPosition(s);  // it stops running on
      s.paused = true;
    }
  MixCommand c;
  c.op = MixCommand::Op::PauseAll;
  send(c);
}

void MixerAudio::resume(int index) {
  for (int s = 0; s < MixerCore::kVoices; ++s) {
    if (slots_[s].index != index || !live(s)) continue;
    slots_[s].paused = false;
    if (slots_[s].waiting) {
      slots_[s].waitFrom = now_ ? now_() : 0;
      continue;
    }
    MixCommand c;
    c.op = MixCommand::Op::Resume;
    c.slot = s;
    send(c);
  }
}

bool MixerAudio::isPlaying(int index) const { return slotOf(index) >= 0; }

void MixerAudio::setPosition(int index, double seconds) {
  for (int s = 0; s < MixerCore::kVoices; ++s) {
    Slot& sl = slots_[s];
    if (sl.index != index || !live(s)) continue;
    if (sl.waiting) {  // its length is not known yet: clamped once it is made
      sl.requested = std::isfinite(seconds) ? std::max(0.0, seconds) : 0.0;
      sl.waitFrom = now_ ? now_() : 0;
      continue;
    }
    double len = sl.pcm->seconds();
    double at = std::isfinite(seconds) ? std::clamp(seconds, 0.0, len) : 0.0;
    sl.requested = at;
    sl.seq = (sl.seq + 1) & ((1u << MixerCore::kSeqBits) - 1);
    if (sl.seq == 0) sl.seq = 1;
    MixCommand c;
    c.op = MixCommand::Op::Seek;
    c.slot = s;
    c.seq = sl.seq;
    c.frame = static_cast<std::int64_t>(std::llround(at * sl.pcm->sampleRate));
    if (sl.pcm->stream) {
      refeed(sl, c.frame);
      c.feed = sl.feed.get();
    }
    send(c);
  }
}

double MixerAudio::position(int index) const {
  int s = slotOf(index);
  if (s < 0) return 0;
  const Slot& sl = slots_[s];
  if (sl.waiting) return waitedPosition(sl);
  MixerCore::SlotReport r = core_.report(s, sl.seq);
  if (r.seq != sl.seq) return sl.requested;  // the callback has not taken the command yet
  return static_cast<double>(r.frames) / sl.pcm->sampleRate;
}

double MixerAudio::heardPosition(int index) const {
  int s = slotOf(index);
  if (s < 0) return -1;
  const Slot& sl = slots_[s];
  if (sl.waiting) return -1;  // nothing of it heard yet
  MixerCore::SlotReport r = core_.report(s, sl.seq);
  if (r.seq != sl.seq) return -1;  // not started yet
  double sr = sl.pcm->sampleRate;
  double played = static_cast<double>(r.frames) / sr;
  if (!sl.paused && framesAhead && now_) {
    played -= std::max(0.0, framesAhead(now_())) / rate;
  } else if (!sl.paused && now_) {
    // Between blocks the device keeps playing: follow it for at most one block.
    double since = static_cast<double>(now_() - core_.lastBlockMicros()) / 1e6;
    double block = static_cast<double>(core_.lastBlockFrames()) / rate;
    played += std::clamp(since, 0.0, block) - block;
  }
  double heard = played - latencySeconds;
  if (sl.loop && heard < 0 && sl.pcm->seconds() > 0) heard += sl.pcm->seconds();
  return heard;
}

void MixerAudio::setMasterGain(double gain) {
  gain_ = gain;
  core_.setGain(std::isfinite(gain) && gain > 0 ? static_cast<float>(gain) : 0.0f);
}

}  // namespace kes
