#pragma once
// The play scene in a headless game with a fresh data folder, and the steps the tests share.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "game/host.hpp"
#include "platform/scene.hpp"
#include "play/obj_linea.hpp"
#include "play/obj_nota.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "screens/fader/obj_negro.hpp"
#include "state/catalogue.hpp"
#include "tests/support/data_dir.hpp"

namespace kes::test {

// One frame at exactly 60 frames per second, as the phones of the charts' authors ran.
inline constexpr std::int64_t k60fps = 16667;

inline std::filesystem::path playDataDir() { return freshDataDir("kes-play-"); }

class PlayTest : public ::testing::Test {
 protected:
  PlayTest() : dir(playDataDir()), host(dir, 11) {}
  ~PlayTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Starts the game, lets `setup` change the shared values, then opens the play scene (its
  // first frame has not run yet).
  void play(const std::function<void(Globals&)>& setup = {}) {
    host.start([&] {
      if (setup) setup(host.g());
      // The level's title, track and colour, as the song screen's lookups leave them.
      Canciones(host.g());
      Colores(host.g());
    });
    host.game().gotoScene("Niveles");
    host.frame();
    ASSERT_EQ(host.scene().name(), "Niveles");
  }
  // Opens the play scene on a chart of the given entries (time, lane code) instead of the
  // level's own; the end marker is not added.
  void playChart(const std::vector<std::pair<std::string, std::string>>& entries,
                 const std::function<void(Globals&)>& setup = {}) {
    play(setup);
    obj_prueba_lvl& c = ctrl();
    c.Alarm_ = {""};
    c.Nota_ = {""};
    for (const auto& [t, code] : entries) {
      c.Alarm_.push_back(t);
      c.Nota_.push_back(code);
    }
  }
  // The play scene with no notes at all: for tests that lay their own.
  void playEmpty(const std::function<void(Globals&)>& setup = {}) {
    playChart({{"10.000000", "6.000000"}}, setup);
  }

  void frames(int n, std::int64_t micros = k60fps) { host.frames(n, micros); }
  void frame(const std::vector<InputEvent>& ev = {}, std::int64_t micros = k60fps) {
    host.frame(ev, micros);
  }
  // The 20 frames the opening fade takes: after them the input gate is open.
  void clearFader() {
    frames(20);
    ASSERT_TRUE(gateOpen(host.scene()));
  }
  // Frames until the level track plays (150 ticks in).
  void untilTrack() {
    for (int i = 0; i < 400 && !trackPlaying(); ++i) frame();
    ASSERT_TRUE(trackPlaying());
  }
  bool trackPlaying() { return host.audio.isPlaying(host.g().menu_song); }

  // Holds the hit line still, as the pause menu does, so that gaps stay where a test puts them.
  void holdLine() {
    line().inactive = 1;
    line().vspeed = 0;
  }
  // A note whose centre stands `ahead` px ahead of the hit line, at room x (INSANE keeps it).
  obj_nota& noteAt(double x, double ahead) {
    obj_nota& n = host.scene().create<obj_nota>(x, 0);
    n.y = line().y + ahead;
    return n;
  }

  Scene& scene() { return host.scene(); }
  Globals& g() { return host.g(); }
  obj_prueba_lvl& ctrl() { return *scene().first<obj_prueba_lvl>(); }
  obj_linea& line() { return *scene().first<obj_linea>(); }
  int count(KindId k) { return scene().count(k); }
  int notesLaid() { return count(obj_nota::kKind) + scene().parkedCount(obj_nota::kKind); }
  bool logged(const std::string& event) {
    for (const std::string& e : host.log.events())
      if (e == event) return true;
    return false;
  }

  std::filesystem::path dir;
  HeadlessHost host;
};

}  // namespace kes::test
