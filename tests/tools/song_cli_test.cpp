// kestrune-chart song: the exit codes, one line per refusal, one JSON line per song, the notes
// of `song show --json` as [seconds, lane], a removed song gone.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "tests/songs/song_fixtures.hpp"
#include "tests/support/data_dir.hpp"

#ifndef _WIN32
namespace {

struct Result {
  int code;
  std::string out, err;
};

// Runs the tool through the shell, with stdout read from the pipe and stderr sent to a file in
// dir, so that a test can check the two apart. The folder must exist beforehand, and each call
// overwrites the error text of the one before.
Result chart(const std::string& args, const std::filesystem::path& dir) {
  const auto errFile = dir / "stderr.txt";
  const std::string cmd =
      std::string(KES_CHART_PATH) + " " + args + " 2>'" + errFile.string() + "'";
  Result r{0, "", ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, "", ""};
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  const int status = pclose(p);
  // A tool ended by a signal has no exit code and is reported as -1, which matches no expected
  // code.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = kes::test::readFile(errFile);
  return r;
}

TEST(SongCli, AddsListsShowsAndRemovesWithTheToolsExitCodes) {
  const auto dir = kes::test::freshDataDir("kes-song-cli-");
  const auto data = dir / "data";
  const std::string d = " --data '" + data.string() + "'";
  kes::test::writeFile(dir / "Tune" / "tune.wav", kes::test::burstWav(44100, 2, 2.0));
  // At 60 beats a minute the four rows of the measure fall one second apart. Row 0010 is therefore
  // lane 3 at 0.0 s and row 1000 is lane 1 at 1.0 s, the two notes looked for further down.
  kes::test::writeFile(
      dir / "Tune" / "tune.sm",
      "#TITLE:Cli Tune;\n#ARTIST:Us;\n#MUSIC:tune.wav;\n#OFFSET:0;\n#BPMS:0=60;\n"
      "#NOTES:\n dance-single:\n :\n Challenge:\n 9:\n 0:\n0010\n1000\n0000\n0000\n;\n");
  kes::test::writeFile(dir / "junk.mp3", std::string(300, 'j'));

  // A malformed command line gives 2; a well-formed one naming a song that is not in the library
  // gives 1.
  const struct {
    std::string args;
    int code;
  } bad[] = {
      {"song", 2},
      {"song add" + d, 2},
      {"song add '" + (dir / "Tune").string() + "' --chart MEDIUM=x" + d, 2},
      {"song show" + d, 2},
      {"song remove 0123456789ab" + d, 1},
      {"song show 0123456789ab" + d, 1},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.args);
    const Result r = chart(b.args, dir);
    EXPECT_EQ(r.code, b.code) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }

  // One refused, one added: exit 1, the refusal on its line, the added song's JSON line.
  Result r = chart(
      "song add '" + (dir / "junk.mp3").string() + "' '" + (dir / "Tune").string() + "'" + d, dir);
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("junk.mp3: not audio"), std::string::npos) << r.err;
  // Parsing the whole of stdout succeeds only if it holds a single JSON value, so this also fails
  // if the refusal of junk.mp3 is printed there.
  const auto added = nlohmann::json::parse(r.out);
  EXPECT_EQ(added["title"], "Cli Tune");
  EXPECT_NEAR(added["seconds"].get<double>(), 2.0, 0.001);
  EXPECT_EQ(added["INSANE"]["notes"], 2);
  EXPECT_EQ(added["INSANE"]["source"], "sm");
  // A difficulty the song's own files do not chart is made from its audio.
  EXPECT_EQ(added["EASY"]["source"], "made");
  // The commands below find the song by this id, so they depend on the add having worked.
  const std::string id = added["id"];

  r = chart("song list" + d, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(nlohmann::json::parse(r.out)["id"], id);

  r = chart("song show " + id + " --json" + d, dir);
  ASSERT_EQ(r.code, 0) << r.err;
  const auto shown = nlohmann::json::parse(r.out);
  EXPECT_EQ(shown["INSANE"]["notes"], nlohmann::json::parse("[[0.0, 3], [1.0, 1]]"));
  EXPECT_FALSE(shown["EASY"]["notes"].empty());
  // The second number of a note is its lane, and an EASY chart may not go beyond lane 3.
  for (const auto& n : shown["EASY"]["notes"]) EXPECT_LE(n[1].get<int>(), 3);

  EXPECT_EQ(chart("song remove " + id + d, dir).code, 0);
  r = chart("song list" + d, dir);
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
}

}  // namespace
#endif
