/*
 * Wires the game to headless services and drives it frame by frame on simulated time. Each frame
 * moves the audio on first, lets the sync turn the elapsed time into the time the game is given,
 * and then steps the game. A separate play clock adds up that given time while the tracked music
 * is heard, so it can be compared with the audio's position.
 */
#include "game/host.hpp"

#include <algorithm>
#include <cmath>

#include "assets/sounds.hpp"
#include "game/launch.hpp"
#include "game/scenes.hpp"
#include "game/tap_click.hpp"
#include "state/scene_names.hpp"

namespace kes {

HeadlessHost::HeadlessHost(const std::filesystem::path& dataDir, std::uint64_t seed)
    : songs(dataDir, nullptr),
      audio(
          [this](int i) {
            const double user = songs.trackSeconds(i);
            // A negative length from the player's songs falls back to the game's own sounds.
            return user >= 0 ? user : gameSoundSeconds(i);
          },
          &log, [](int i) { return gameSoundName(i); }),
      tracked(audio, sync, kTrackCount),
      options(dataDir / kOptionsFile, &log) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  clock.seed = seed;
  game_ = makeKestrune(wireServices(tracked, browser, dialog, ads, clock, log, dataDir));
  game_->songs = &songs;
  tracked.alsoTrack(kUserTrackBase, kUserTrackBase + kUserTrackSlots);
  game_->random().fixed = true;
  game_->random().fixedSeed = seed;
  followOptions(options, sync);
  game_->overlay = &tapTest;
}

HeadlessHost::~HeadlessHost() = default;

void HeadlessHost::start(std::function<void()> afterFirstCreationCode) {
  game_->afterFirstCreationCode = std::move(afterFirstCreationCode);
  game_->start();
}

std::int64_t FrameLengths::endOf(std::int64_t n) const {
  const auto whole = static_cast<std::int64_t>(fps_);
  // Whole rates stay in integer arithmetic, free of floating-point rounding: at 900, frame 8 ends
  // at 8888 and frame 9 at 10000, so frame 9 lasts 1112 us.
  if (static_cast<double>(whole) == fps_) return n * 1'000'000 / whole;
  return static_cast<std::int64_t>(std::floor(static_cast<double>(n) * 1e6 / fps_));
}

std::int64_t FrameLengths::next(double fps) {
  if (fps != fps_) {
    fps_ = fps;
    n_ = 0;
  }
  ++n_;
  return std::max<std::int64_t>(1, endOf(n_) - endOf(n_ - 1));
}

void HeadlessHost::frame(const std::vector<InputEvent>& events, std::int64_t micros) {
  if (micros <= 0) micros = lengths_.next(game_->targetFps() > 0 ? game_->targetFps() : 60);
  audio.advance(micros);
  // Read before the step, because the step may start or stop a track and this frame's time belongs
  // to what was playing before it.
  const bool heard = tracked.trackedHeard() >= 0;
  const std::int64_t given = sync.frame(micros, tracked.trackedHeard());
  if (heard) playClock_ += static_cast<double>(given) / 1e6;
  const std::uint64_t starts = tracked.trackStarts;
  game_->step(given, events);
  // A track started during this step counts from zero, beginning with the next frame.
  if (tracked.trackStarts != starts) playClock_ = 0;
}

std::optional<double> HeadlessHost::syncErrorSeconds() {
  if (scene().name() != scenes::kPlay || tracked.trackIndex < 0 ||
      tracked.trackIndex != g().menu_song)
    return std::nullopt;
  const double ear = audio.earPosition(tracked.trackIndex);
  if (ear < 0) return std::nullopt;
  // Positive when the game runs ahead of what the player hears.
  return playClock_ - ear;
}

void HeadlessHost::frames(int n, std::int64_t micros) {
  for (int i = 0; i < n; ++i) frame({}, micros);
}

}  // namespace kes
