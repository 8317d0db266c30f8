#pragma once
// The game on headless services: what the simulator and the scene tests run.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "game/tap_test.hpp"
#include "platform/audio_sync.hpp"
#include "platform/headless/headless.hpp"
#include "platform/input.hpp"
#include "state/kestrune.hpp"

namespace kes {

class HeadlessHost {
 public:
  // dataDir: folder for data.ini and recorder files (created if missing).
  explicit HeadlessHost(const std::filesystem::path& dataDir, std::uint64_t seed = 1);
  ~HeadlessHost();

  // Starts the first scene (call once). `afterFirstCreationCode` runs right after the first
  // scene's creation code.
  void start(std::function<void()> afterFirstCreationCode = {});
  // One frame: frameMicros <= 0 means 1,000,000 / the scene's target rate.
  void frame(const std::vector<InputEvent>& events = {}, std::int64_t frameMicros = 0);
  void frames(int n, std::int64_t frameMicros = 0);

  Kestrune& game() { return *game_; }
  Globals& g() { return game_->g; }
  Scene& scene() { return game_->scene(); }
  std::int64_t defaultFrameMicros() const;
  // In a level, once its track reaches the ear: the game's time since the track started
  // (what the play clock counts) minus the track's position as the player hears it.
  std::optional<double> syncErrorSeconds();

  EventLog log;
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
  double playClock_ = 0;  // seconds given to the game while the tracked track played
};

}  // namespace kes
