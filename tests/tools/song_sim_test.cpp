// kestrune-sim on a song of the player's own: --song starts its level, the trace names it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/game/song_fixture.hpp"

namespace kes::test {
namespace {

struct Result {
  int code = -1;
  std::string out;
};

Result sim(const std::string& args) {
  const std::string cmd = std::string(KES_SIM_PATH) + " " + args + " 2>&1";
  Result r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

class SongSim : public ::testing::Test {
 protected:
  SongSim() : dir(freshDataDir("kes-songsim-")) {}
  ~SongSim() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

TEST_F(SongSim, SongStartsItsLevelWhichCompletesAndKeepsItsRecord) {
  const AddedSong song = addSong(dir, "Sim Song", 587, 3, {{{}, {}, {{60, 1}, {90, 5}, {90, 2}}}});
  const Result r = sim("--data " + dir.string() + " --song " + song.id +
                       " --autoplay --frames 5200 --trace-every 100"
                       " --trace frame,scene,song_id,song_title,completed,puntaje");
  ASSERT_EQ(r.code, 0) << r.out;
  std::istringstream in(r.out);
  std::vector<nlohmann::json> lines;
  for (std::string l; std::getline(in, l);) lines.push_back(nlohmann::json::parse(l));
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[1]["scene"], "Niveles");
  EXPECT_EQ(lines[1]["song_id"], song.id);
  EXPECT_EQ(lines[1]["song_title"], song.title);
  EXPECT_EQ(lines.back()["completed"], 1);
  EXPECT_EQ(lines.back()["puntaje"], 3 * 1500);
  EXPECT_EQ(SongLibrary(dir, nullptr).record(song.id, 2), 3 * 1500);
}

TEST_F(SongSim, SongFieldsAreNullForBuiltInLevelsAndAnUnknownSongIsRefused) {
  const Result built = sim("--data " + dir.string() + " --frames 1 --trace song_id,song_title");
  ASSERT_EQ(built.code, 0) << built.out;
  EXPECT_EQ(built.out, "{\"song_id\":null,\"song_title\":null}\n");
  const Result unknown = sim("--data " + dir.string() + " --song 0123456789ab --frames 1");
  EXPECT_EQ(unknown.code, 2);
  EXPECT_NE(unknown.out.find("0123456789ab"), std::string::npos) << unknown.out;
}

}  // namespace
}  // namespace kes::test
