#pragma once
// The sound card: opens SDL's audio device and runs the mixer in its callback.
#include <SDL.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/sdl/mixer.hpp"
#include "platform/underrun.hpp"

namespace kes {

class AudioDevice {
 public:
  // Opens the default output device, asking for 44100 Hz, float stereo and `frames` frames
  // per block. On failure the device stays closed and `error()` says why. When the card runs
  // dry (a gap, heard as a crackle) twice within seconds, the device is opened again with
  // twice the block, up to 1024 frames, and the heard position takes the new latency at once.
  AudioDevice(MixerAudio& audio, int frames = 256);
  ~AudioDevice();
  AudioDevice(const AudioDevice&) = delete;
  AudioDevice& operator=(const AudioDevice&) = delete;

  bool open() const { return id_.load() != 0; }
  const std::string& error() const { return error_; }
  // What the device gave: rate, channels, frames per block, format name.
  int rate() const { return spec_.freq; }
  int channels() const { return spec_.channels; }
  int blockFrames() const { return blockFrames_.load(); }
  std::string describe() const;
  // Longest time one callback took, in microseconds, since the last call.
  double takeWorstCallbackMicros();
  // Gaps the card had since the start (0 where the driver has no card, as SDL's dummy).
  std::int64_t gaps() const { return gaps_.load(); }
  // Whether the audio thread runs as it wakes (a short scheduler slice, Linux): 1 yes, 0 no,
  // -1 before its first callback.
  int shortSlice() const { return shortSlice_.load(); }
  // The whole output latency the sound server last reported, in ms; -1 where none does.
  int reportedLatencyMs() const { return reportedMs_.load(); }

 private:
  static void callback(void* self, Uint8* stream, int len);
  bool openWith(int frames);
  void guard();
  void takeReportedLatency();
  MixerAudio& audio_;
  std::atomic<SDL_AudioDeviceID> id_{0};
  SDL_AudioSpec spec_{};  // written only while no callback runs
  std::string error_;
  std::vector<float> scratch_;  // for 16-bit devices, sized at each open
  std::atomic<std::int64_t> worstTicks_{0};
  std::atomic<int> blockFrames_{0};
  // The callback's own view of the card; `wanted_` is what it asks the guard thread for.
  UnderrunWatch watch_;
  bool watching_ = false;
  bool growable_ = true;    // the guard thread's: false once a larger block was asked in vain
  bool threadSet_ = false;  // the audio thread's scheduling asked for (once per open)
  std::atomic<int> shortSlice_{-1};  // whether that thread got a short slice: -1 not known yet
  // The output latency the sound server reports, where it does (PulseAudio, PipeWire's).
  bool pulse_ = false, wasapi_ = false;
  double reported_ = 0;  // smoothed, beyond the block in flight; the guard thread's
  std::atomic<int> reportedMs_{-1};
  std::atomic<std::int64_t> gaps_{0};
  std::atomic<int> wanted_{0};
  // Opens the device again off the audio thread, which cannot close its own device.
  std::thread guard_;
  std::mutex guardMutex_;
  std::condition_variable guardWake_;
  bool stop_ = false;
};

// Monotonic microseconds from SDL's performance counter.
std::int64_t monotonicMicros();

}  // namespace kes
