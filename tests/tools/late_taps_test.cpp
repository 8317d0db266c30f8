// A player who taps every note of level 1 on INSANE 30 ms before it reaches the line, each tap
// reaching the game late, scores what the autoplay scores at every frame rate: the simulator
// plays a script of delayed presses (FRAME press KEY @-Nms) written from the level's chart.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "charts/builtin.hpp"
#include "tests/support/data_dir.hpp"

namespace {

std::string runSim(const std::string& args) {
  const std::string cmd = std::string(KES_SIM_PATH) + " " + args + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  pclose(p);
  return out;
}

struct Level1 {
  std::vector<double> ticks;  // chart time of each note
  std::vector<int> lanes;     // lane code, 1 to 5
};

Level1 level1() {
  std::vector<std::string> alarm, nota;
  kes::Tablaturas(1, alarm, nota);
  Level1 l;
  for (std::size_t i = 1; i < nota.size() && i < alarm.size(); ++i) {
    const int code = static_cast<int>(std::lround(std::stod(nota[i])));
    if (code == 6) break;  // the end marker
    l.ticks.push_back(std::stod(alarm[i]));
    l.lanes.push_back(code);
  }
  return l;
}

// The script: the scene opens as frame 1 ends, a note of chart time t reaches the line t + 150
// ticks (of 1/60 s) later, each press happens `earlyMs` before that and reaches the game in the
// first frame that begins `arrivalMs` after it, with its age; its release comes a frame later.
std::string lateTapScript(const Level1& l, int fps, double earlyMs, int arrivalMs) {
  // The simulator's frames at --fps: frame n ends at floor(n * 1e6 / fps) us.
  auto frameEnd = [fps](long long n) { return n * 1'000'000 / fps; };
  static const char* kKeys[] = {"A", "S", "J", "K", "L"};
  std::map<long long, std::string> releases, presses;
  for (std::size_t i = 0; i < l.ticks.size(); ++i) {
    const double pressedAt =
        static_cast<double>(frameEnd(1)) + ((l.ticks[i] + 150) / 60 * 1000 - earlyMs) * 1000;
    long long n = 2;
    while (static_cast<double>(frameEnd(n - 1)) < pressedAt + arrivalMs * 1000.0) ++n;
    char line[96];
    std::snprintf(line, sizeof line, "%lld press %s @-%.3fms\n", n, kKeys[l.lanes[i] - 1],
                  (static_cast<double>(frameEnd(n - 1)) - pressedAt) / 1000);
    presses[n] += line;
    releases[n + 1] += std::to_string(n + 1) + " release " + kKeys[l.lanes[i] - 1] + "\n";
  }
  // Within a frame, a key let go of comes before a key pressed again.
  std::string script = "1 goto Niveles\n";
  std::map<long long, std::string> all = releases;
  for (const auto& [n, text] : presses) all[n] += text;
  for (const auto& [n, text] : all) script += text;
  return script;
}

// The score and the signs at the end of the level (when the song screen opens again).
nlohmann::json finalTrace(const std::string& out) {
  std::istringstream in(out);
  std::string last;
  for (std::string l; std::getline(in, l);) last = l;
  return nlohmann::json::parse(last, nullptr, false);
}

TEST(LateTaps, EveryRateAndArrivalScoresWhatTheAutoplayScores) {
  const Level1 l = level1();
  ASSERT_EQ(l.ticks.size(), 381u);
  const std::string dir = kes::test::freshDataDir("kes-late-taps-").string();
  const std::string common = " --set nivel=1 --set dificultad=INSANE --frames 2000000" +
                             std::string(" --stop-at-scene rm_menu --trace-every 100000000") +
                             " --trace puntaje,vida,count:obj_nota";
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "/goto.txt") << "1 goto Niveles\n";
  const nlohmann::json bot = finalTrace(
      runSim("--data " + dir + "/bot --fps 60 --autoplay --script " + dir + "/goto.txt" + common));
  ASSERT_FALSE(bot.is_discarded());
  EXPECT_EQ(bot["puntaje"], 1500.0 * 381);
  for (int fps : {30, 60, 120, 900})
    for (int arrival : {0, 16, 40, 100}) {
      SCOPED_TRACE(std::to_string(fps) + " fps, arriving " + std::to_string(arrival) + " ms late");
      const std::string tag = std::to_string(fps) + "-" + std::to_string(arrival);
      const std::string script = dir + "/taps-" + tag + ".txt";
      std::ofstream(script) << lateTapScript(l, fps, 30, arrival);
      const std::string out = runSim("--data " + dir + "/" + tag + " --fps " + std::to_string(fps) +
                                     " --script " + script + common);
      const nlohmann::json end = finalTrace(out);
      ASSERT_FALSE(end.is_discarded()) << out;
      EXPECT_EQ(end["puntaje"], bot["puntaje"]);
      EXPECT_EQ(end["vida"], bot["vida"]);
    }
  std::filesystem::remove_all(dir);
}

}  // namespace
