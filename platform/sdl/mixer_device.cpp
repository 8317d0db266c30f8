#include "platform/sdl/mixer_device.hpp"

#include <algorithm>
#include <cstdio>

namespace kes {

std::int64_t monotonicMicros() {
  static const Uint64 freq = SDL_GetPerformanceFrequency();
  Uint64 t = SDL_GetPerformanceCounter();
  return static_cast<std::int64_t>(t / freq * 1000000 + (t % freq) * 1000000 / freq);
}

AudioDevice::AudioDevice(MixerAudio& audio, int frames) : audio_(audio) {
  if (!(SDL_WasInit(SDL_INIT_AUDIO) & SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    error_ = SDL_GetError();
    return;
  }
  SDL_AudioSpec want{};
  want.freq = kSampleRate;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = static_cast<Uint16>(std::clamp(frames, 64, 4096));
  want.callback = &AudioDevice::callback;
  want.userdata = this;
  // The rate and layout stay ours (SDL converts if the card differs); the block size and the
  // sample format may follow the card.
  id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_,
                            SDL_AUDIO_ALLOW_SAMPLES_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE);
  if (id_ == 0) {
    error_ = SDL_GetError();
    return;
  }
  if (spec_.format != AUDIO_F32SYS && spec_.format != AUDIO_S16SYS) {
    // Any other format: reopen with ours and let SDL convert.
    SDL_CloseAudioDevice(id_);
    id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id_ == 0) {
      error_ = SDL_GetError();
      return;
    }
  }
  scratch_.assign(static_cast<std::size_t>(spec_.samples) * spec_.channels * 2, 0.0f);
  audio_.rate = spec_.freq;
  audio_.latencySeconds = static_cast<double>(spec_.samples) / spec_.freq;
  SDL_PauseAudioDevice(id_, 0);
}

AudioDevice::~AudioDevice() {
  if (id_) SDL_CloseAudioDevice(id_);
}

std::string AudioDevice::describe() const {
  if (!id_) return "no audio device: " + error_;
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
  std::int64_t took = monotonicMicros() - start;
  std::int64_t prev = d->worstTicks_.load();
  while (took > prev && !d->worstTicks_.compare_exchange_weak(prev, took)) {
  }
}

}  // namespace kes
