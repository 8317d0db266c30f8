#pragma once
// The game: the scene list, the current scene and the frame loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/draw.hpp"
#include "platform/input.hpp"
#include "platform/random.hpp"
#include "platform/scene.hpp"
#include "platform/services.hpp"

namespace kes {

class Game;

// Something outside the scene list that can take over frames for a while (the player's tap
// test). While it takes a frame the scene stands still and hears nothing; it draws over the
// scene's last picture itself.
class Overlay {
 public:
  virtual ~Overlay() = default;
  // Runs first in every frame. True: the overlay took the frame. False: the scene runs with
  // `events`, which the overlay may have thinned (releases of what was pressed over it).
  virtual bool frame(Game& game, std::int64_t frameMicros, std::vector<InputEvent>& events) = 0;
};

class Game {
 public:
  Game(Services services, std::vector<SceneDef> scenes);
  virtual ~Game();

  // Starts the first scene.
  void start();
  // Runs one frame that lasted frameMicros, with the frame's input events.
  void step(std::int64_t frameMicros, const std::vector<InputEvent>& events);

  // Scene changes happen at the end of the frame that asks for them.
  void gotoScene(std::string_view name);
  void gotoNextScene();
  void restartScene();
  void restartGame();  // back to the first scene
  // The player asked to leave the game: the front end ends its loop after this frame (a
  // browser page cannot close itself and goes on).
  void requestQuit() { quit_ = canQuit; }
  bool quitRequested() const { return quit_; }

  void setTargetFps(int fps) { targetFps_ = fps; }
  int targetFps() const { return targetFps_; }
  std::int64_t frameMicros() const { return frameMicros_; }
  // The game's own clock: the lengths of every frame run, this one included (the end of this
  // frame's span; it began at clockMicros() - frameMicros()).
  std::int64_t clockMicros() const { return clockMicros_; }
  std::uint64_t frameNumber() const { return frame_; }

  Scene& scene() { return *scene_; }
  const Scene& scene() const { return *scene_; }
  const std::vector<SceneDef>& scenes() const { return scenes_; }
  Services& services() { return services_; }
  const Services& services() const { return services_; }
  Audio& audio() { return services_.audio; }
  InputState& input() { return input_; }
  DrawList& draw() { return draw_; }
  Random& random() { return random_; }
  void log(std::string event) { services_.log.add(std::move(event)); }

  // Runs once, right after the first scene's creation code (the simulator's --set).
  std::function<void()> afterFirstCreationCode;
  // Not owned; null for none.
  Overlay* overlay = nullptr;
  // Whether the front end can end its loop when asked (a window can, a browser page cannot).
  bool canQuit = false;

 private:
  void startScene(std::size_t index);
  std::size_t indexOf(std::string_view name) const;

  Services services_;
  std::vector<SceneDef> scenes_;
  std::unique_ptr<Scene> scene_;
  std::size_t sceneIndex_ = 0;
  enum class Pending { None, Goto, Restart } pending_ = Pending::None;
  std::size_t pendingIndex_ = 0;
  bool firstStarted_ = false;
  bool quit_ = false;
  int targetFps_ = 60;
  std::int64_t frameMicros_ = 0;
  std::int64_t clockMicros_ = 0;
  std::uint64_t frame_ = 0;
  InputState input_;
  std::vector<InputEvent> overlayEvents_;
  DrawList draw_;
  Random random_;
};

}  // namespace kes
