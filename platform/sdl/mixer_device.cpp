#include "platform/sdl/mixer_device.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/sdl/frame_wait.hpp"
#include "platform/sdl/pulse_latency.hpp"

#if defined(__linux__)
#include <sched.h>
#endif

namespace kes {

namespace {
// The short slice, only for a thread the system left in its ordinary class: a real-time one
// (which SDL asks for where it may) stays as it is.
bool wakeAudioThreadPromptly() {
#if defined(__linux__)
  if (sched_getscheduler(0) != SCHED_OTHER) return false;
  return wakePromptly();
#else
  return false;
#endif
}
}  // namespace

std::int64_t monotonicMicros() {
  static const Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 t = SDL_GetPerformanceCounter();
  return static_cast<std::int64_t>(t / freq * 1000000 + (t % freq) * 1000000 / freq);
}

AudioDevice::AudioDevice(MixerAudio& audio, int frames) : audio_(audio), watch_(frames) {
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return;
  }
  if (!openWith(frames)) return;
  // A driver without a card (dummy, disk) keeps no time of its own to fall behind.
  const char* driver = SDL_GetCurrentAudioDriver();
  const std::string name = driver ? driver : "";
  pulse_ = name == "pulseaudio";
  wasapi_ = name == "wasapi";
#if defined(__linux__)
  watching_ = name != "dummy" && name != "disk";
#else
  // The page has no threads and its own sound path. On Windows SDL's stream is fed on the
  // engine's events, in bursts the watch would read as gaps (seen under wine: one every other
  // callback), so it keeps the block it opened with.
  watching_ = false;
#endif
#if !defined(__EMSCRIPTEN__)
  if (watching_ || pulse_ || wasapi_) guard_ = std::thread([this] { guard(); });
#endif
  SDL_PauseAudioDevice(id_.load(), 0);
}

bool AudioDevice::openWith(int frames) {
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(std::clamp(frames, 64, 4096));
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  // The rate and layout stay ours (SDL converts if the card differs); the block size and the
  // sample format may follow the card.
  SDL_AudioDeviceID id = SDL_OpenAudioDevice(
      nullptr, 0, &want, &spec_, SDL_AUDIO_ALLOW_SAMPLES_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE);
  if (id != 0 && spec_.format != AUDIO_F32SYS && spec_.format != AUDIO_S16SYS) {
    // Any other format: reopen with ours and let SDL convert.
    SDL_CloseAudioDevice(id);
    id = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
  }
  if (id == 0) {
    error_ = SDL_GetError();
    return false;
  }
  scratch_.assign(static_cast<std::size_t>(spec_.samples) * spec_.channels * 2, 0.0f);
  threadSet_ = false;  // a new device has a new audio thread
  watch_.restart(spec_.samples);
  wanted_ = spec_.samples;
  blockFrames_ = spec_.samples;
  audio_.rate = spec_.freq;
  audio_.latencySeconds = static_cast<double>(spec_.samples) / spec_.freq;
  reported_ = 0;  // read again for the new block
  id_ = id;
  return true;
}

void AudioDevice::guard() {
  std::unique_lock<std::mutex> lock(guardMutex_);
  for (int turn = 0;; ++turn) {
    // A quarter second is soon enough after a gap, and costs nothing in between.
    guardWake_.wait_for(lock, std::chrono::milliseconds(250));
    if (stop_) return;
    // The server's figure follows its buffer; the Windows engine's stays with the device.
    if ((pulse_ && turn % 8 == 0) || (wasapi_ && reported_ <= 0 && turn % 8 == 0))
      takeReportedLatency();
    const int want = wanted_.load();
    if (!watching_ || !growable_ || want <= blockFrames_.load()) continue;
    // The old device is closed first (SDL waits for its callback to end), so the callback and
    // this thread never touch the watch or the device settings at once. The music stands still
    // for the few milliseconds this takes, once, instead of crackling on.
    const int was = blockFrames_.load();
    SDL_CloseAudioDevice(id_.exchange(0));
    if (!openWith(want) && !openWith(was)) return;  // left closed: the loop mixes silently
    SDL_PauseAudioDevice(id_.load(), 0);
    // A driver that keeps its own block whatever is asked is not asked again.
    if (blockFrames_.load() <= was) growable_ = false;
  }
}

// The sound server knows how long a sample takes to be heard; the heard position counts one
// block in flight and `latencySeconds` after it, so the rest of the server's figure goes there.
void AudioDevice::takeReportedLatency() {
  const double block = static_cast<double>(blockFrames_.load()) / std::max(1, audio_.rate);
  const double reported = pulse_ ? pulseStreamLatencySeconds() : wasapiStreamLatencySeconds(block);
  if (reported > 0) reportedMs_ = static_cast<int>(std::lround(reported * 1000));
  // A stream still filling, or a sink with no clock of its own (a null sink says a second),
  // reports what no one hears: only a figure a real output can have is taken.
  if (reported <= 0 || reported > 0.3) return;
  const double beyond = std::max(block, reported - block);
  // Smoothed: one reading catches the server's buffer at any point of its drain.
  reported_ = reported_ > 0 ? reported_ + (beyond - reported_) * 0.25 : beyond;
  audio_.latencySeconds = reported_;
}

AudioDevice::~AudioDevice() {
  if (guard_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(guardMutex_);
      stop_ = true;
    }
    guardWake_.notify_one();
    guard_.join();
  }
  if (const SDL_AudioDeviceID id = id_.load()) SDL_CloseAudioDevice(id);
}

std::string AudioDevice::describe() const {
  if (!open()) return "no audio device: " + error_;
  char buf[160];
  std::snprintf(buf, sizeof buf, "audio %s: %d Hz, %d channels, %d frames per block (%.1f ms)",
                spec_.format == AUDIO_F32SYS ? "float" : "s16", spec_.freq, spec_.channels,
                spec_.samples, 1000.0 * spec_.samples / std::max(1, spec_.freq));
  return buf;
}

double AudioDevice::takeWorstCallbackMicros() {
  std::int64_t t = worstTicks_.exchange(0);
  return static_cast<double>(t);
}

void AudioDevice::callback(void* self, Uint8* stream, int len) {
  auto* d = static_cast<AudioDevice*>(self);
  std::int64_t start = monotonicMicros();
  if (!d->threadSet_) {
    // SDL raises its audio thread's priority; like the logic thread, it should also run as it
    // wakes, not after a busy core's slice ends, or the card runs dry under load.
    d->threadSet_ = true;
    d->shortSlice_ = wakeAudioThreadPromptly() ? 1 : 0;
  }
  const int ch = std::max<int>(1, d->spec_.channels);
  if (d->spec_.format == AUDIO_F32SYS) {
    int frames = len / static_cast<int>(sizeof(float)) / ch;
    d->audio_.core().mix(reinterpret_cast<float*>(stream), frames, ch, start);
  } else {
    int frames = len / static_cast<int>(sizeof(std::int16_t)) / ch;
    frames = std::min<int>(frames, static_cast<int>(d->scratch_.size()) / ch);
    float* f = d->scratch_.data();
    d->audio_.core().mix(f, frames, ch, start);
    auto* out = reinterpret_cast<std::int16_t*>(stream);
    for (int i = 0; i < frames * ch; ++i) out[i] = static_cast<std::int16_t>(f[i] * 32767.0f);
  }
  if (d->watching_) {
    const int frames =
        len /
        static_cast<int>(d->spec_.format == AUDIO_F32SYS ? sizeof(float) : sizeof(std::int16_t)) /
        ch;
    if (d->watch_.callback(start, frames, d->spec_.freq)) {
      d->gaps_.fetch_add(1, std::memory_order_relaxed);
      d->wanted_.store(d->watch_.wantedFrames(), std::memory_order_relaxed);
    }
  }
  std::int64_t took = monotonicMicros() - start;
  std::int64_t prev = d->worstTicks_.load();
  while (took > prev && !d->worstTicks_.compare_exchange_weak(prev, took)) {
  }
}

}  // namespace kes
