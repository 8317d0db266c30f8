#pragma once
// The game on headless services: what the simulator and the scene tests run.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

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

  EventLog log;
  HeadlessAudio audio;
  HeadlessBrowser browser{&log};
  HeadlessDialog dialog{&log};
  HeadlessAds ads{&log};
  HeadlessClock clock;

 private:
  std::unique_ptr<Kestrune> game_;
};

}  // namespace kes
