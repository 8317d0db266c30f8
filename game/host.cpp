#include "game/host.hpp"

#include <cmath>

#include "assets/sounds.hpp"
#include "game/scenes.hpp"

namespace kes {

HeadlessHost::HeadlessHost(const std::filesystem::path& dataDir, std::uint64_t seed)
    : audio([](int i) { return soundDurationSeconds(i); }, &log,
            [](int i) { return soundName(i); }) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  clock.seed = seed;
  game_ = makeKestrune(wireServices(audio, browser, dialog, ads, clock, log, dataDir));
  game_->random().fixed = true;
  game_->random().fixedSeed = seed;
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::start(std::function<void()> afterFirstCreationCode) {
  game_->afterFirstCreationCode = std::move(afterFirstCreationCode);
  game_->start();
}

std::int64_t HeadlessHost::defaultFrameMicros() const {
  int fps = game_->targetFps() > 0 ? game_->targetFps() : 60;
  return static_cast<std::int64_t>(std::llround(1e6 / fps));
}

void HeadlessHost::frame(const std::vector<InputEvent>& events, std::int64_t micros) {
  if (micros <= 0) micros = defaultFrameMicros();
  audio.advance(micros);
  game_->step(micros, events);
}

void HeadlessHost::frames(int n, std::int64_t micros) {
  for (int i = 0; i < n; ++i) frame({}, micros);
}

}  // namespace kes
