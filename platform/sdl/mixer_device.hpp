#pragma once
// The sound card: opens SDL's audio device and runs the mixer in its callback.
#include <SDL.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/sdl/mixer.hpp"

namespace kes {

class AudioDevice {
 public:
  // Opens the default output device, asking for 44100 Hz, float stereo and `frames` frames
  // per block. On failure the device stays closed and `error()` says why.
  AudioDevice(MixerAudio& audio, int frames = 256);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool open() const { return id_ != 0; }
  const std::string& error() const { return error_; }
  // What the device gave: rate, channels, frames per block, format name.
  int rate() const { return spec_.freq; }
  int channels() const { return spec_.channels; }
  int blockFrames() const { return spec_.samples; }
  std::string describe() const;
  // Longest time one callback took, in microseconds, since the last call.
  double takeWorstCallbackMicros();

 private:
  static void callback(void* self, Uint8* stream, int len);
  MixerAudio& audio_;
  SDL_AudioDeviceID id_ = 0;
  SDL_AudioSpec spec_{};
  std::string error_;
  std::vector<float> scratch_;  // for 16-bit devices, sized once at open
  std::atomic<std::int64_t> worstTicks_{0};
};

// Monotonic microseconds from SDL's performance counter.
std::int64_t monotonicMicros();

}  // namespace kes
