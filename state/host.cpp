/*
 * Builds a game on services that the host itself owns and drives it frame by frame with input
 * supplied by the caller. The constructor wires the services and fixes the random seed, start sets
 * the game going, and each frame then moves the audio and the game on by the same time. The free
 * functions at the end make the events that a frame takes.
 */
#include "state/host.hpp"

#include <cmath>

#include "assets/sounds.hpp"
#include "screens/scenes.hpp"

namespace kes {

HeadlessHost::HeadlessHost(const std::filesystem::path& dataDir, std::uint64_t seed)
    : audio([](int i) { return soundDurationSeconds(i); }, &log,
            [](int i) { return soundName(i); }) {
  // With an error code the call does not throw; a failure is ignored here.
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  clock.seed = seed;
  Services s;
  // The game gets pointers to this host's own members, so they must stay in place while it runs.
  s.audio = &audio;
  s.browser = &browser;
  s.dialog = &dialog;
  s.ads = &ads;
  s.clock = &clock;
  s.log = &log;
  s.dataDir = dataDir;
  game_ = makeKestrune(s);
  // Game_Start seeds from fixedSeed when fixed is set, so both must be in place before it runs.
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
  // At 60 frames per second, 16666.67 rounds to 16667 microseconds.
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

InputEvent keyDown(int code) {
  InputEvent e;
  e.type = InputEvent::Type::KeyDown;
  e.code = code;
  return e;
}
InputEvent keyUp(int code) {
  InputEvent e;
  e.type = InputEvent::Type::KeyUp;
  e.code = code;
  return e;
}
InputEvent pointerDown(double x, double y, int pointer) {
  InputEvent e;
  e.type = InputEvent::Type::PointerDown;
  e.x = x;
  e.y = y;
  e.pointer = pointer;
  return e;
}
InputEvent pointerUp(double x, double y, int pointer) {
  InputEvent e = pointerDown(x, y, pointer);
  e.type = InputEvent::Type::PointerUp;
  return e;
}
InputEvent pointerMove(double x, double y, int pointer) {
  InputEvent e = pointerDown(x, y, pointer);
  e.type = InputEvent::Type::PointerMove;
  return e;
}

}  // namespace kes
