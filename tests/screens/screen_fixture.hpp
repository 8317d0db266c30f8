#pragma once
// A headless game in a fresh data folder, with helpers to reach a screen and work its controls.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>

#include "game/host.hpp"
#include "platform/scene.hpp"
#include "tests/support/data_dir.hpp"

namespace kes::test {

// A fresh data folder, removed again at the end of its scope.
struct TempDataDir {
  std::filesystem::path path = freshDataDir();
  ~TempDataDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

class ScreenTest : public ::testing::Test {
 public:
  ScreenTest() : dir(freshDataDir()), host(dir, 7) {}
  ~ScreenTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Starts the game and opens `scene` (its first frame has not run yet).
  void open(const std::string& scene, std::function<void()> hook = {}) {
    host.start(std::move(hook));
    if (scene != "rm_valores") enter(scene);
  }
  void enter(const std::string& scene) {
    host.game().gotoScene(scene);
    host.frame();
    ASSERT_EQ(host.scene().name(), scene);
  }
  // Runs the 20 frames a new screen takes to clear.
  void clearFader() { host.frames(20); }

  Globals& g() { return host.g(); }

  // The first awake entity of the kind whose field has the value (any, without a field).
  template <EntityKind T>
  T& find(const char* field = nullptr, double value = 0) {
    for (Entity* e : host.scene().all(T::kKind))
      if (!field || e->field(field) == value) return static_cast<T&>(*e);
    ADD_FAILURE() << "no " << kindName(T::kKind) << " with " << (field ? field : "");
    return static_cast<T&>(*host.scene().all(T::kKind).at(0));
  }

  Point screenPos(const Entity& e) { return host.scene().view.roomToScreen(e.x, e.y); }
  // Press and release within one frame over the entity.
  void click(const Entity& e) {
    Point p = screenPos(e);
    host.frame({pointerDown(p.x, p.y), pointerUp(p.x, p.y)});
  }
  void press(const Entity& e) {
    Point p = screenPos(e);
    host.frame({pointerDown(p.x, p.y)});
  }
  void release(const Entity& e) {
    Point p = screenPos(e);
    host.frame({pointerUp(p.x, p.y)});
  }
  static InputEvent rightEvent(InputEvent::Type t, Point p) {
    InputEvent e;
    e.type = t;
    e.x = p.x;
    e.y = p.y;
    return e;
  }
  // Runs frames until the scene changes; returns how many it took (0 when it never did).
  int framesUntilScene(const std::string& name, int limit) {
    for (int i = 1; i <= limit; ++i) {
      host.frame();
      if (host.scene().name() == name) return i;
    }
    return 0;
  }
  bool logged(const std::string& event) const {
    for (const auto& e : host.log.events())
      if (e == event) return true;
    return false;
  }

  std::filesystem::path dir;
  HeadlessHost host;
};

}  // namespace kes::test
