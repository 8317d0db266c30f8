// kestrune-sim on a song of the player's own: --song starts its level, the trace names it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/game/song_fixture.hpp"

namespace kes::test {
namespace {

// The code starts at -1, so a command that could not be started never looks like a success.
struct Result {
  int code = -1;
  std::string out;
};

// Folds stderr into the same text as stdout, so a refusal and a trace are both looked for in out.
Result runCommand(const std::string& command) {
  const std::string cmd = command + " 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

Result sim(const std::string& args) { return runCommand(std::string(KES_SIM_PATH) + " " + args); }

// Gives each test a data folder of its own, shared by the commands it runs and removed afterwards.
class SongSim : public ::testing::Test {
 protected:
  SongSim() : dir(freshDataDir("kes-songsim-")) {}
  ~SongSim() override {
    // With an error code the removal reports failure instead of throwing, which a destructor must
    // not do.
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

TEST_F(SongSim, SongStartsItsLevelWhichCompletesAndKeepsItsRecord) {
  // The first two note lists are empty and the third has three notes, so the score expected is 3 *
  // 1500 = 4500 and the record is read at index 2.
  const AddedSong song = addSong(dir, "Sim Song", 587, 3, {{{}, {}, {{60, 1}, {90, 5}, {90, 2}}}});
  const Result r = sim("--data " + dir.string() + " --song " + song.id +
                       " --autoplay --frames 5200 --trace-every 100"
                       " --trace frame,scene,song_id,song_title,completed,puntaje");
  ASSERT_EQ(r.code, 0) << r.out;
  std::istringstream in(r.out);
  std::vector<nlohmann::json> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  ASSERT_GE(lines.size(), 3u);
  // One line comes every 100 frames, so index 1 is frame 200.
  EXPECT_EQ(lines[1]["scene"], "Niveles");
  EXPECT_EQ(lines[1]["song_id"], song.id);
  EXPECT_EQ(lines[1]["song_title"], song.title);
  EXPECT_EQ(lines.back()["completed"], 1);
  EXPECT_EQ(lines.back()["puntaje"], 3 * 1500);
  // A library opened here, after the simulator has exited, finds the score only if the run saved
  // it in the folder.
  EXPECT_EQ(SongLibrary(dir, nullptr).record(song.id, 2), 3 * 1500);
}

TEST_F(SongSim, SongFieldsAreNullForBuiltInLevelsAndAnUnknownSongIsRefused) {
  const Result built = sim("--data " + dir.string() + " --frames 1 --trace song_id,song_title");
  ASSERT_EQ(built.code, 0) << built.out;
  // The exact text checks the order of the keys as well as the nulls, and that nothing else was
  // printed.
  EXPECT_EQ(built.out, "{\"song_id\":null,\"song_title\":null}\n");
  const Result unknown = sim("--data " + dir.string() + " --song 0123456789ab --frames 1");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.out.find("0123456789ab"), std::string::npos) << unknown.out;
}

#ifdef KES_GAME_PATH
// The game in a window takes --song through the same start-up as the simulator: a song of its
// library plays (the game quits by itself after its frames), another id is refused in a line.
TEST_F(SongSim, TheGameStartsASongOfItsLibraryAndRefusesAnUnknownOne) {
  // The game is pointed at this folder through XDG_DATA_HOME, so the song has to be added in the
  // subfolder where it keeps its library.
  const std::filesystem::path home = dir / "home";
  const AddedSong song = addSong(home / "Morrowgale Games" / "The Kestrune", "Window Song", 620, 2);
  // The dummy SDL drivers let the game run on a machine with no display or sound device.
  const std::string env =
      "env SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy KES_FRAMES=20 "
      "XDG_DATA_HOME=" +
      home.string() + " " + KES_GAME_PATH;
  const Result known = runCommand(env + " --song " + song.id);
  EXPECT_EQ(known.code, 0) << known.out;
  const Result unknown = runCommand(env + " --song 0123456789ab");
  EXPECT_EQ(unknown.code, 2) << unknown.out;
  EXPECT_NE(unknown.out.find("kestrune: --song 0123456789ab: no such song in the library"),
            std::string::npos)
      << unknown.out;
}
#endif

}  // namespace
}  // namespace kes::test
