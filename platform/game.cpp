/*
 * Holds the scene list and the current scene and runs the scene's phases in a fixed order, from
 * input through movement to drawing. start() has to come before the first step(). Scene changes
 * are only noted in pending_ and carried out after the last phase, so one frame never mixes two
 * scenes; a later request in the same frame replaces an earlier one.
 */
#include "platform/game.hpp"

#include <cassert>

namespace kes {

Game::Game(Services services, std::vector<SceneDef> scenes)
    : services_(std::move(services)), scenes_(std::move(scenes)) {}

Game::~Game() = default;

std::size_t Game::indexOf(std::string_view name) const {
  for (std::size_t i = 0; i < scenes_.size(); ++i)
    if (scenes_[i].name == name) return i;
  return scenes_.size();
}

void Game::start() { startScene(0); }

void Game::startScene(std::size_t index) {
  // Also covers an empty scene list, where start() asks for scene 0.
  if (index >= scenes_.size()) return;
  // The old scene's entities go without their destroy handlers.
  scene_.reset();
  input_.clearTouchRects();
  input_.clearKeyAliases();
  sceneIndex_ = index;
  log("scene " + scenes_[index].name);
  scene_ = std::make_unique<Scene>(*this, scenes_[index]);
  std::function<void()> hook;
  if (!firstStarted_) {
    firstStarted_ = true;
    hook = afterFirstCreationCode;
  }
  scene_->start(hook);
}

void Game::step(std::int64_t frameMicros, const std::vector<InputEvent>& events) {
  if (overlay) {
    // The overlay may remove events and the caller's list is const, so it works on a copy. When it
    // takes the frame, the return skips the counters below, and the frame number and game clock
    // stand still.
    overlayEvents_ = events;
    if (overlay->frame(*this, frameMicros, overlayEvents_)) return;
  }
  ++frame_;
  frameMicros_ = frameMicros;
  clockMicros_ += frameMicros;
  input_.beginFrame(overlay ? overlayEvents_ : events);
  Scene& s = *scene_;
  s.beginUpdate();
  s.countdowns(frame_);
  s.events(input_);
  s.update();
  s.motion();
  s.collisions();
  s.endUpdate();
  s.animate();
  s.followView();
  draw_.clear();
  s.drawBegin();
  s.drawWorld(draw_);
  s.drawScreen(draw_);
  s.sweep();
  if (pending_ != Pending::None) {
    Pending p = pending_;
    // Cleared before startScene(), so a change requested while the new scene starts survives until
    // the end of the next frame.
    pending_ = Pending::None;
    startScene(p == Pending::Restart ? sceneIndex_ : pendingIndex_);
  }
}

void Game::gotoScene(std::string_view name) {
  std::size_t i = indexOf(name);
  // The game names its scenes by constants; outside input (a script) is checked before it
  // gets here. A release build ignores a name it does not know.
  assert(i < scenes_.size() && "no scene of that name");
  if (i >= scenes_.size()) return;
  pending_ = Pending::Goto;
  pendingIndex_ = i;
}

void Game::gotoNextScene() {
  // On the last scene this does nothing; it does not wrap round to the first.
  if (sceneIndex_ + 1 >= scenes_.size()) return;
  pending_ = Pending::Goto;
  pendingIndex_ = sceneIndex_ + 1;
}

void Game::restartScene() { pending_ = Pending::Restart; }

// Only the scene goes back: the clock and frame number run on, and afterFirstCreationCode does not
// run again.
void Game::restartGame() {
  pending_ = Pending::Goto;
  pendingIndex_ = 0;
}

}  // namespace kes
