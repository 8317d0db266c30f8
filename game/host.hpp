#pragma once
// The game on headless services: what the simulator and the scene tests run.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "game/tap_test.hpp"
#include "game/user_library.hpp"
#include "platform/audio_sync.hpp"
#include "platform/headless/headless.hpp"
#include "platform/input.hpp"
#include "state/kestrune.hpp"

namespace kes {

// Frame lengths at a steady rate in whole microseconds that keep exact time: frame n at the rate
// ends at floor(n * 1,000,000 / fps) us, so 900 frames a second last 1111, 1111, ..., 1112 us
// and add up to exactly one second. Rounding every frame alike would let the simulated clock
// drift from the rate (at 900, 1111 us a frame starts the level track a frame late).
class FrameLengths {
 public:
  // The next frame's length at `fps` (above 0); a new rate starts its count again.
  std::int64_t next(double fps);

 private:
  std::int64_t endOf(std::int64_t n) const;
  double fps_ = 0;
  std::int64_t n_ = 0;  // frames given at this rate
};

class HeadlessHost {
 public:
  // dataDir: folder for data.ini and recorder files (created if missing).
  explicit HeadlessHost(const std::filesystem::path& dataDir, std::uint64_t seed = 1);
  ~HeadlessHost();

  // Starts the first scene (call once). `afterFirstCreationCode` runs right after the first
  // scene's creation code.
  void start(std::function<void()> afterFirstCreationCode = {});
  // One frame: frameMicros <= 0 means a frame at the scene's target rate (FrameLengths).
  void frame(const std::vector<InputEvent>& events = {}, std::int64_t frameMicros = 0);
  void frames(int n, std::int64_t frameMicros = 0);

  Kestrune& game() { return *game_; }
  Globals& g() { return game_->g; }
  Scene& scene() { return game_->scene(); }
  // In a level, once its track reaches the ear: the game's time since the track started
  // (what the play clock counts) minus the track's position as the player hears it.
  std::optional<double> syncErrorSeconds();

  EventLog log;
  // The player's songs in the data folder. Nothing here decodes audio: headless sounds only
  // need their lengths.
  UserLibrary songs;
  HeadlessAudio audio;
  // The game hears the audio through the same heard-music lock as the real game.
  AudioSync sync;
  TrackedAudio tracked;
  HeadlessBrowser browser{&log};
  HeadlessDialog dialog{&log};
  HeadlessAds ads{&log};
  HeadlessClock clock;
  // The data folder's options.ini; the tap test saves into it.
  OptionsStore options;
  TapTest tapTest{options};

 private:
  std::unique_ptr<Kestrune> game_;
  FrameLengths lengths_;
  double playClock_ = 0;  // seconds given to the game while the tracked track played
};

}  // namespace kes
