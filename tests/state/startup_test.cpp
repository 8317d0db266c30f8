/*
 * Starts a HeadlessHost on a data folder of its own and checks what start-up leaves in the
 * globals, scene, audio, event log and data.ini. The second test changes globals after start-up
 * and restarts, to show that they are set anew and the settings come from the file.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "game/host.hpp"
#include "platform/ini.hpp"
#include "state/settings.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

std::filesystem::path freshDir() { return test::freshDataDir("kes-startup-"); }

TEST(Startup, FirstRunGivesStartValuesAndWritesTheFile) {
  auto dir = freshDir();
  HeadlessHost host(dir);
  host.start();
  const Globals& g = host.g();
  EXPECT_EQ(host.scene().name(), "rm_valores");
  EXPECT_EQ(g.dificultad, "INSANE");
  EXPECT_EQ(g.gamemodes, 2);
  EXPECT_EQ(g.calibration, 60);
  EXPECT_EQ(g.nivel, 1);
  EXPECT_EQ(g.Albun, 1);
  EXPECT_EQ(g.menu_song, 2);
  EXPECT_EQ(g.vida, 100);
  EXPECT_EQ(g.name_song, "No Song");
  EXPECT_EQ(g.colorxd, kRed);
  EXPECT_EQ(host.game().targetFps(), 60);
  // The menu track runs at once, silent until the splash raises the gain.
  EXPECT_TRUE(host.audio.isPlaying(2));
  EXPECT_EQ(host.audio.masterGain(), 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "data.ini"));
  const auto& ev = host.log.events();
  // The events are searched for one by one, so their order is not checked.
  EXPECT_NE(std::find(ev.begin(), ev.end(), "sound-start 2 loop"), ev.end());
  EXPECT_NE(std::find(ev.begin(), ev.end(), "write data.ini"), ev.end());
  EXPECT_NE(std::find(ev.begin(), ev.end(), "ad-init"), ev.end());
}

TEST(Startup, RestartingTheGameRunsStartUpAgain) {
  auto dir = freshDir();
  // An ofstream does not create folders, so the folder must exist before data.ini is written, and
  // the file before the host starts.
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "data.ini") << "[Niveles]\ndificultad=EASY\n";
  HeadlessHost host(dir);
  host.start();
  EXPECT_EQ(host.g().dificultad, "EASY");
  host.g().nivel = 7;
  host.g().vida = -3;
  host.g().dificultad = "HARD";  // in memory only
  host.game().restartGame();
  // The values are checked only after one more frame, so the restart may do its work in that
  // frame.
  host.frame();
  EXPECT_EQ(host.g().nivel, 1);
  EXPECT_EQ(host.g().vida, 100);
  EXPECT_EQ(host.g().dificultad, "EASY");  // read from the file again
}

}  // namespace
}  // namespace kes
