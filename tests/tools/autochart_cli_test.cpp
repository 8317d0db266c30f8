// kestrune-chart's made charts: from a level's track to a chart the checker passes and the
// autoplay completes with every note graded at the line; its refusals and its JSON.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/support/data_dir.hpp"

namespace {

// Drives the chart tool, and in one test the simulator, as shell commands and judges them by exit
// code, printed text and the files they leave. The helper returns both output streams as one
// string and sets the code through its reference, so a step's code is checked before its output is
// parsed. The tests that need real audio first render a level to a WAV, and files pass from one
// command to the next through a folder of the test's own.
std::string run(const std::string& cmd, int& code) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    code = -1;
    return out;
  }
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  const int status = pclose(p);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

const std::string kChart = KES_CHART_PATH;

TEST(Autochart, AMadeChartPassesTheCheckAndTheAutoplayHitsEveryNote) {
  const auto dir = kes::test::freshDataDir("kes-autochart-");
  std::filesystem::create_directories(dir);
  const std::string wav = (dir / "track.wav").string(), chart = (dir / "made.txt").string();
  int code = 0;
  std::string out = run(kChart + " render 1 " + wav, code);
  ASSERT_EQ(code, 0) << out;
  out = run(kChart + " autochart " + wav + " --difficulty INSANE --out " + chart, code);
  ASSERT_EQ(code, 0) << out;
  out = run(kChart + " check " + chart, code);
  ASSERT_EQ(code, 0) << out;
  const auto at = out.find("valid, ");
  ASSERT_NE(at, std::string::npos) << out;
  // Adding 7 skips "valid, " and stol stops at the first character that is not a digit. The
  // printed count includes one entry that earns no points, so it is taken off: "valid, 301" gives
  // 300 notes and an expected score of 450000.
  const long notes = std::stol(out.substr(at + 7)) - 1;
  EXPECT_GT(notes, 200) << out;

  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // script before the simulator reads it.
  std::ofstream(dir / "play.txt") << "1 goto Niveles\n";
  out = run(
      std::string(KES_SIM_PATH) + " --fps 60 --autoplay --set nivel=1 --set dificultad=INSANE" +
          " --chart 1=" + chart + " --data " + dir.string() + " --script " +
          (dir / "play.txt").string() +
          " --frames 20000 --stop-at-scene rm_menu --trace-every 100000 --trace scene,puntaje,vida",
      code);
  ASSERT_EQ(code, 0) << out;
  // Every note hit at the line scores the most: 1500.
  const std::string done =
      "\"scene\":\"rm_menu\",\"puntaje\":" + std::to_string(notes * 1500) + ",\"vida\":100";
  // The text is searched for as one unbroken piece of JSON, so its fields must keep the order
  // given to --trace.
  EXPECT_NE(out.find(done), std::string::npos) << done << "\n" << out;
}

// A song added with no chart of its own gets all three made, and its song.ini says so.
TEST(Autochart, SongAddChartsWhatTheSongDoesNot) {
  const auto dir = kes::test::freshDataDir("kes-autochart-add-");
  // Only the input folder is made; nothing in this test creates the data folder before the tool
  // runs.
  std::filesystem::create_directories(dir / "in");
  const std::string wav = (dir / "in" / "tune.wav").string();
  int code = 0;
  std::string out = run(kChart + " render 9 " + wav, code);
  ASSERT_EQ(code, 0) << out;
  out = run(kChart + " song add --data " + (dir / "data").string() + " " + wav, code);
  ASSERT_EQ(code, 0) << out;
  // The song's JSON is the first line. Text after it would make parse throw, so the output is cut
  // at the first newline.
  const auto song = nlohmann::json::parse(out.substr(0, out.find('\n')));
  for (const char* d : {"EASY", "HARD", "INSANE"}) {
    EXPECT_EQ(song[d]["source"], "made") << d << " " << out;
    EXPECT_GT(song[d]["notes"].get<int>(), 100) << d;
  }
  EXPECT_LT(song["EASY"]["notes"].get<int>(), song["INSANE"]["notes"].get<int>());
  std::ifstream ini(dir / "data" / "songs" / song["id"].get<std::string>() / "song.ini");
  std::stringstream text;
  text << ini.rdbuf();
  EXPECT_NE(text.str().find("[INSANE]\nsource = made"), std::string::npos) << text.str();

  // rechart makes one difficulty again, the same from the same audio; a bad one is refused.
  const std::string id = song["id"];
  const std::string data = " --data " + (dir / "data").string();
  out = run(kChart + " song rechart " + id + " --difficulty HARD" + data, code);
  ASSERT_EQ(code, 0) << out;
  const auto again = nlohmann::json::parse(out.substr(0, out.find('\n')));
  // This compares the whole HARD object, not just its note count.
  EXPECT_EQ(again["HARD"], song["HARD"]);
  EXPECT_EQ(again["HARD"]["source"], "made");
  out = run(kChart + " song rechart " + id + " --difficulty MEDIUM" + data, code);
  EXPECT_EQ(code, 2) << out;
  // This command is well formed but names a song that is not there, so it ends with 1, where the
  // bad difficulty above ends with 2.
  out = run(kChart + " song rechart 0123456789ab" + data, code);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("no song 0123456789ab"), std::string::npos) << out;
}

TEST(Autochart, JsonGivesEachDifficultyItsNotesAndTempo) {
  const auto dir = kes::test::freshDataDir("kes-autochart-json-");
  std::filesystem::create_directories(dir);
  const std::string wav = (dir / "track.wav").string();
  int code = 0;
  std::string out = run(kChart + " render 4 " + wav, code);
  ASSERT_EQ(code, 0) << out;
  out = run(kChart + " autochart " + wav + " --json", code);
  ASSERT_EQ(code, 0) << out;
  std::istringstream lines(out);
  std::string line;
  const char* names[] = {"EASY", "HARD", "INSANE"};
  std::size_t count[3] = {};
  // Without --difficulty the tool prints one JSON object a line, from EASY to INSANE, so i picks
  // both the expected name and the lane limit.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(std::getline(lines, line)) << out;
    const auto j = nlohmann::json::parse(line);
    EXPECT_EQ(j["difficulty"], names[i]);
    // Level 4 plays at 112.5 BPM: the tempo found is it, or its double or half.
    const double tempo = j["tempo"];
    const double r = tempo / 112.5;
    // Each tolerance is 2% of its own ratio: 112.5 may be off by 2.25 BPM, 225 by 4.5 and 56.25 by
    // 1.125.
    EXPECT_TRUE(std::fabs(r - 1) < 0.02 || std::fabs(r - 2) < 0.04 || std::fabs(r - 0.5) < 0.01)
        << tempo;
    // Starting below zero lets a first note at 0 pass. Later values may repeat but must not go
    // down.
    double last = -1;
    for (const auto& n : j["notes"]) {
      EXPECT_GE(n[0].get<double>(), last);
      last = n[0];
      EXPECT_GE(n[1].get<int>(), 1);
      // The highest lane grows with the difficulty: 3 for EASY, 4 for HARD and 5 for INSANE.
      EXPECT_LE(n[1].get<int>(), 3 + i);
    }
    count[i] = j["notes"].size();
  }
  EXPECT_LT(count[0], count[1]);
  EXPECT_LT(count[1], count[2]);
}

TEST(Autochart, RefusesBadCommandLinesAndUnreadableAudio) {
  const auto dir = kes::test::freshDataDir("kes-autochart-bad-");
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "not.wav") << "not a sound";
  const std::string bad = (dir / "not.wav").string();
  // The same unreadable file stands behind both codes: with a bad option the answer is 2 and
  // speaks of the option, without one it is 1 and names the file. A wrong command line therefore
  // has to win over bad audio.
  struct Case {
    std::string args;
    int code;
    std::string says;
  } cases[] = {
      {"autochart " + bad + " --difficulty MEDIUM", 2, "EASY, HARD or INSANE"},
      {"autochart " + bad + " --out x.txt", 2, "give --difficulty"},
      {"autochart " + bad + " --json --out x.txt", 2, "excludes"},
      {"autochart", 2, "AUDIO"},
      {"autochart " + bad, 1, bad},
      {"autochart " + (dir / "missing.wav").string(), 1, "missing.wav"},
  };
  for (const Case& c : cases) {
    int code = 0;
    const std::string out = run(kChart + " " + c.args, code);
    EXPECT_EQ(code, c.code) << c.args << "\n" << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << c.args << "\n" << out;
  }
}

}  // namespace
