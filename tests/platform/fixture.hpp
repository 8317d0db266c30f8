/*
 * Lets a test build scenes, step them by hand and read back which handlers ran and in what order.
 * World starts the game on headless services when constructed, and each frame() call is one step.
 * Probe notes each handler call in a Log first and then runs the test's hook, if one is set, so
 * the log shows the call ahead of anything the hook causes.
 */
#pragma once
// A tiny game for runtime tests: entity kinds that write what happens to them into a log.
#include <memory>
#include <string>
#include <vector>

#include "platform/game.hpp"
#include "platform/headless/headless.hpp"

namespace kes::test {

inline const SpriteInfo kBox{"box", 10, 10, 1, 5, 5, 0, 0, 10, 10};

struct Log {
  std::vector<std::string> lines;
  void add(std::string s) { lines.push_back(std::move(s)); }
};

// Every handler appends "<name>:<handler>" to the shared log.
class Probe : public Entity {
 public:
  static inline const KindId kKind = kindId("probe");
  static inline const KindId kTarget = kindId("target");
  // The kind is a parameter so that one class can play both sides of a collision: a default probe
  // and one made with kTarget. A scene that default-constructs its probes leaves the log null, and
  // note() then drops the lines until a test sets log_.
  Probe(Log* log = nullptr, std::string name = "p", KindId kind = kKind)
      : Entity(kind), log_(log), name_(std::move(name)) {
    sprite = &kBox;
  }
  void note(const std::string& what) {
    if (log_) log_->add(name_ + ":" + what);
  }
  std::function<void(Probe&)> onUpdateDo, onBeginDo, onCollisionDo;
  std::function<void(Probe&, int)> onCountdownDo;
  std::span<const KindId> collidesWith() const override {
    // The span points at a static member, so it stays valid after the return. With collide false
    // it is empty and the probe names no kinds to collide with.
    return collide ? std::span<const KindId>(&kTarget, 1) : std::span<const KindId>();
  }
  bool collide = false;

  void onCreate() override { note("create"); }
  void onDestroy() override { note("destroy"); }
  void onSceneStart() override { note("scenestart"); }
  void onBeginUpdate() override {
    note("begin");
    if (onBeginDo) onBeginDo(*this);
  }
  void onCountdown(int slot) override {
    note("countdown" + std::to_string(slot));
    if (onCountdownDo) onCountdownDo(*this, slot);
  }
  void onKeyPressed(int code) override { note("key" + std::to_string(code)); }
  void onUpdate() override {
    note("update");
    if (onUpdateDo) onUpdateDo(*this);
  }
  void onCollision(Entity& other) override {
    // The cast is unchecked: whatever is placed under kTarget must be a Probe.
    note("collide:" + static_cast<Probe&>(other).name_);
    if (onCollisionDo) onCollisionDo(*this);
  }
  void onEndUpdate() override { note("end"); }
  void onDrawBegin() override { note("drawbegin"); }
  void onDraw() override { note("draw"); }
  void onDrawScreen() override { note("drawscreen"); }

  Log* log_;
  std::string name_;
};

// A headless game with one or more scenes built by the test.
struct World {
  // Members are built in this order and destroyed in reverse. The event log comes first because
  // the services take its address, and the game comes last so that it goes away before the
  // services it was given.
  EventLog events;
  HeadlessAudio audio{[](int) { return 1.0; }, &events};
  HeadlessBrowser browser{&events};
  HeadlessDialog dialog{&events};
  HeadlessAds ads{&events};
  HeadlessClock clock;
  std::unique_ptr<Game> game;

  explicit World(std::vector<SceneDef> scenes) {
    Services s{audio, browser, dialog, ads, clock, events, {}};
    game = std::make_unique<Game>(s, std::move(scenes));
    game->start();
  }
  // Each step has the same fixed length, so results do not depend on how fast the test runs.
  void frame(const std::vector<InputEvent>& ev = {}) { game->step(16667, ev); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) frame();
  }
  Scene& scene() { return game->scene(); }
};

}  // namespace kes::test
