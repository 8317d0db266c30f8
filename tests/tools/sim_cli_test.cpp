// The simulator's command-line contract, run as a player of the tool would.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "assets/music/wav.hpp"
#include "tests/support/data_dir.hpp"

namespace {

struct Result {
  int code;
  std::string out;
};

Result run(const std::string& args) {
  std::string cmd = std::string(KES_SIM_PATH) + " " + args + " 2>&1";
  Result r{0, ""};
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return {-1, ""};
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::vector<nlohmann::ordered_json> lines(const std::string& out) {
  std::vector<nlohmann::ordered_json> v;
  std::istringstream in(out);
  for (std::string l; std::getline(in, l);) v.push_back(nlohmann::ordered_json::parse(l));
  return v;
}

std::string tempDir(const std::string& name) {
  return kes::test::freshDataDir("kes-sim-" + name + "-").string();
}

TEST(SimCli, FiveFramesFiveLinesFromAFreshStart) {
  auto r = run("--data " + tempDir("five") +
               " --frames 5 --trace frame,scene,dificultad,gamemodes,calibration,menu_song,gain");
  ASSERT_EQ(r.code, 0) << r.out;
  auto v = lines(r.out);
  ASSERT_EQ(v.size(), 5u);
  EXPECT_EQ(v[0]["frame"], 1);
  EXPECT_EQ(v[4]["frame"], 5);
  EXPECT_EQ(v[0]["scene"], "rm_valores");
  EXPECT_EQ(v[0]["dificultad"], "INSANE");
  EXPECT_EQ(v[0]["gamemodes"], 2);
  EXPECT_EQ(v[0]["calibration"], 60);
  EXPECT_EQ(v[0]["menu_song"], 2);
  // Keys of the trace come in the order asked for.
  EXPECT_EQ(v[0].begin().key(), "frame");
}

TEST(SimCli, SetTraceEveryAndFirstFrameEvents) {
  auto r = run("--data " + tempDir("set") +
               " --frames 10 --trace-every 4 --set nivel=3 --set dificultad=HARD "
               "--set pianorecord3[1]=42 --trace frame,nivel,dificultad,pianorecord3[1],events");
  ASSERT_EQ(r.code, 0) << r.out;
  auto v = lines(r.out);
  ASSERT_EQ(v.size(), 3u);  // frames 4, 8 and the last
  EXPECT_EQ(v[2]["frame"], 10);
  EXPECT_EQ(v[0]["nivel"], 3);
  EXPECT_EQ(v[0]["dificultad"], "HARD");
  EXPECT_EQ(v[0]["pianorecord3[1]"], 42);
  auto first = run("--data " + tempDir("ev") + " --frames 1 --trace events");
  auto ev = lines(first.out)[0]["events"];
  EXPECT_NE(std::find(ev.begin(), ev.end(), "sound-start 2 loop"), ev.end()) << first.out;
  EXPECT_NE(std::find(ev.begin(), ev.end(), "write data.ini"), ev.end()) << first.out;
}

// A run without --data plays in a folder of its own and leaves nothing behind, in every way
// it can end: a whole run, and a run that stops on a bad script line.
TEST(SimCli, ARunWithoutADataFolderLeavesNoneBehind) {
  const auto tmp = std::filesystem::path(tempDir("own"));
  std::filesystem::create_directories(tmp);
  std::ofstream(tmp / "bad.txt") << "3 tap-on obj_nowhere\n";
  for (const std::string& args : {std::string("--frames 30 --trace frame"),
                                  "--frames 30 --script " + (tmp / "bad.txt").string()}) {
    SCOPED_TRACE(args);
    const Result r = [&] {
      std::string cmd =
          "TMPDIR=" + (tmp / "t").string() + " " + KES_SIM_PATH + " " + args + " 2>&1";
      std::filesystem::create_directories(tmp / "t");
      Result out{0, ""};
      FILE* p = popen(cmd.c_str(), "r");
      std::array<char, 4096> buf;
      while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.out.append(buf.data(), n);
      out.code = pclose(p);
      return out;
    }();
    EXPECT_TRUE(std::filesystem::is_empty(tmp / "t")) << r.out;
  }
  std::filesystem::remove_all(tmp);
}

// A chart that the chart checker refuses is still played as the level controller reads it,
// but never without a word.
TEST(SimCli, AChartTheCheckerRefusesIsPlayedWithAWarning) {
  const auto dir = tempDir("refused");
  std::filesystem::create_directories(dir);
  // Times that go back: readable, but not a valid chart.
  std::ofstream(dir + "/1.txt") << "[1.txt]\nNota_[2]=6.000000\nAlarm_[2]=100.000000\n"
                                   "Nota_[1]=1.000000\nAlarm_[1]=200.000000\n";
  const Result r = run("--data " + dir + " --frames 3 --trace frame --chart 1=" + dir + "/1.txt");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("is refused by kestrune-chart check"), std::string::npos) << r.out;
  std::ofstream(dir + "/2.txt") << "[2.txt]\nNota_[2]=6.000000\nAlarm_[2]=300.000000\n"
                                   "Nota_[1]=1.000000\nAlarm_[1]=200.000000\n";
  const Result fine =
      run("--data " + dir + " --frames 3 --trace frame --chart 1=" + dir + "/2.txt");
  EXPECT_EQ(fine.out.find("refused"), std::string::npos) << fine.out;
}

TEST(SimCli, GotoAndStopAtScene) {
  auto dir = tempDir("goto");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/s.txt") << "3 goto rm_menu\n";
  auto r = run("--data " + dir + " --script " + dir +
               "/s.txt --frames 50 --stop-at-scene rm_menu --trace frame,scene");
  ASSERT_EQ(r.code, 0) << r.out;
  auto v = lines(r.out);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[2]["scene"], "rm_menu");
}

TEST(SimCli, BadInputGetsOneLineAndCodeTwo) {
  auto dir = tempDir("bad");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/bad.txt") << "1 press A\n2 fly away\n";
  std::ofstream(dir + "/goto.txt") << "1 press A\n2 goto rm_nowhere\n";
  std::ofstream(dir + "/file") << "x";
  std::ofstream(dir + "/chart.txt") << "[2.txt]\nNota_[1] = 6.000000\nAlarm_[1] = 9.000000\n";
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--frames abc", "--frames"},
      {"--no-such-option", "no-such-option"},
      {"--script " + dir + "/missing.txt", "missing.txt"},
      {"--script " + dir + "/bad.txt", "line 2"},
      {"--script " + dir, "is a folder"},
      {"--script " + dir + "/goto.txt", "line 2: goto: no scene rm_nowhere"},
      {"--set nosuchvalue=1", "nosuchvalue"},
      {"--set nivel=abc", "nivel"},
      {"--screenshot nope", "FRAME=FILE.png"},
      {"--frames 5 --screenshot 9=" + dir + "/x.png", "from 1 to 5"},
      {"--frames 5 --screenshot 2=" + dir + "/no-folder/x.png", "no folder"},
      {"--fps nan", "--fps"},
      {"--seed -1", "--seed: takes a whole number from 0 up"},
      {"--assets " + dir + "/no-assets", "--assets"},
      {"--stop-at-scene rm_nowhere", "no scene rm_nowhere"},
      {"--trace frame,count:obj_nowhere", "no entity kind obj_nowhere"},
      {"--chart 5x=" + dir + "/chart.txt", "--chart takes LEVEL=FILE"},
      {"--chart 11=" + dir + "/chart.txt", "--chart takes LEVEL=FILE"},
  };
  for (const auto& c : cases) {
    auto r = run("--data " + dir + " " + c.args);
    EXPECT_EQ(r.code, 2) << c.args << ": " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.args << ": " << r.out;
  }
  auto r = run("--data " + dir + "/file --frames 1");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_NE(r.out.find("is not a folder"), std::string::npos) << r.out;
  // A field that no entity answered to is known only at the end: the trace, then the error.
  r = run("--data " + dir + " --frames 3 --trace frame,puntage");
  EXPECT_EQ(r.code, 2) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 4) << r.out;
  EXPECT_NE(r.out.find("--trace puntage: no such value"), std::string::npos) << r.out;
}

}  // namespace

// The whole road a player walks, with taps where the controls are drawn; every frame in which
// something happens must match the recorded trace.
TEST(SimCli, PlayerRoadFromSplashToANewRecord) {
  const std::string src = KES_SOURCE_DIR;
  auto r = run("--data " + tempDir("road") + " --fps 60 --frames 10700 --autoplay --script " + src +
               "/tests/tools/road.txt --trace " +
               "frame,scene,nivel,dificultad,puntaje,grades,pianorecord2[3],events");
  ASSERT_EQ(r.code, 0) << r.out;
  std::string happened;
  std::istringstream in(r.out);
  for (std::string l; std::getline(in, l);)
    if (l.find("\"events\":[]") == std::string::npos) happened += l + "\n";
  std::ifstream want(src + "/tests/tools/road.expected");
  std::stringstream ws;
  ws << want.rdbuf();
  EXPECT_EQ(happened, ws.str());
  auto texts = run("--data " + tempDir("road2") + " --fps 60 --frames 10700 --autoplay --script " +
                   src + "/tests/tools/road.txt --trace-every 10700 --trace texts");
  EXPECT_NE(texts.out.find("Record: 904500"), std::string::npos) << texts.out;
}

// A WAV file in the --assets folder stands in for the built-in sound, as in the game: level
// 1's track (sound 2) cut to half a second has ended one second after it starts; the built-in
// one plays on.
TEST(SimCli, AssetFolderReplacementSoundsPlayAsInTheGame) {
  const std::string dir = tempDir("wav");
  const std::string assets = dir + "-assets", script = dir + "-script.txt";
  std::filesystem::create_directories(assets);
  std::ofstream(script) << "1 goto Niveles\n";
  kes::Pcm half;
  half.samples.assign(static_cast<std::size_t>(half.sampleRate / 2), 0);
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "built in");
    if (replaced) {
      ASSERT_TRUE(kes::writeWav(assets + "/track_02.wav", half));
    }
    // At 900 frames a second the track starts in frame 2251.
    auto r = run("--data " + dir + " --assets " + assets + " --script " + script +
                 " --set nivel=1 --fps 900 --frames 3150 --trace-every 3150 --trace frame,playing");
    ASSERT_EQ(r.code, 0) << r.out;
    const auto v = lines(r.out);
    ASSERT_EQ(v.size(), 1u) << r.out;
    const auto playing = v[0]["playing"];
    const bool track = std::find(playing.begin(), playing.end(), 2) != playing.end();
    EXPECT_EQ(track, !replaced) << r.out;
  }
  std::filesystem::remove_all(assets);
  std::filesystem::remove(script);
}

// The heard-music lock with a latency the device does not report: without the player's
// offset the play clock runs that far ahead of the ear; with it, the error settles near 0.
TEST(SimCli, AudioOffsetTakesUpALatencyTheDeviceDoesNotReport) {
  // A folder of its own: several builds may run this test at once on one machine.
  const std::string dir = kes::test::freshDataDir("kes-sim-").string();
  const std::string script = dir + "-script.txt";
  std::ofstream(script) << "1 goto Niveles\n";
  struct Case {
    int latencyMs;
    const char* options;  // options.ini, or nothing
    double settlesAt;     // ms
  };
  const Case cases[] = {
      {150, nullptr, 150},
      {150, "[Options]\naudio_offset_ms=150\n", 0},
      {0, "[Options]\naudio_offset_ms=0\n", 0},
      // An offset as large as the range allows: the clock waits for the ear, it never jumps.
      {500, "[Options]\naudio_offset_ms=500\n", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.latencyMs) + (c.options ? " with offset" : " without"));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    if (c.options) std::ofstream(dir + "/options.ini") << c.options;
    // Level 1 at 900 frames per second: the track starts in frame 2251; 12 s in all.
    auto r = run("--data " + dir + " --set nivel=1 --fps 900 --frames 10800 --trace-every 90" +
                 " --audio-latency-ms " + std::to_string(c.latencyMs) + " --script " + script +
                 " --autoplay --trace frame,sync_error_ms");
    ASSERT_EQ(r.code, 0) << r.out;
    int measured = 0;
    for (const auto& line : lines(r.out)) {
      const long long frame = line["frame"];
      if (frame < 2251) {
        EXPECT_TRUE(line["sync_error_ms"].is_null()) << frame;
      }
      // Settled within the first seconds of the track: from 2 s after its start on.
      if (frame < 2251 + 1800 || line["sync_error_ms"].is_null()) continue;
      EXPECT_NEAR(line["sync_error_ms"].get<double>(), c.settlesAt, 2.0) << "frame " << frame;
      ++measured;
    }
    EXPECT_GT(measured, 50);
  }
  std::filesystem::remove_all(dir);
  std::filesystem::remove(script);
}
