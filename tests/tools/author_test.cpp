// An author's road: record taps along a level's music in the recorder, import the recording as
// the level's chart, and play it.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "charts/builtin_charts.hpp"
#include "tests/support/data_dir.hpp"

namespace {

std::string runTool(const std::string& cmd, int& code) {
  std::string out;
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) {
    code = -1;
    return out;
  }
  std::array<char, 4096> buf;
  while (size_t n = fread(buf.data(), 1, buf.size(), p)) out.append(buf.data(), n);
  int status = pclose(p);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

TEST(AuthorRoad, RecordImportAndPlayToCompletion) {
  auto dir = kes::test::freshDataDir("kes-author-");
  std::filesystem::create_directories(dir);
  // Tap the first 40 notes of level 1 along its music: the recorder opens at the end of frame
  // 181, so an entry of time t is a key pressed in frame 181 + t.
  const kes::ChartText* chart = kes::builtinChart(1);
  ASSERT_NE(chart, nullptr);
  const char* keys[] = {"", "A", "S", "J", "K", "L"};
  std::ofstream script(dir / "record.txt");
  script << "10 tap 360 800\n100 tapon obj_portadas_2\n160 tapon obj_portadas\n";
  long last = 0;
  for (int i = 1; i <= 40; ++i) {
    long t = std::stol(chart->Alarm_[static_cast<std::size_t>(i)]);
    int lane = std::stoi(chart->Nota_[static_cast<std::size_t>(i)]);
    script << 181 + t << " press " << keys[lane] << "\n"
           << 182 + t << " release " << keys[lane] << "\n";
    last = t;
  }
  script << 181 + last + 60 << " press P\n" << 181 + last + 62 << " press SPACE\n";
  script.close();
  int code = 0;
  std::string out =
      runTool(std::string(KES_SIM_PATH) + " --fps 60 --set creador=1 --data " + dir.string() +
                  " --script " + (dir / "record.txt").string() + " --frames " +
                  std::to_string(181 + last + 70) + " --trace-every 100000 --trace fpn,scene",
              code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("\"fpn\":41"), std::string::npos) << out;
  ASSERT_TRUE(std::filesystem::exists(dir / "2.txt"));

  out = runTool(std::string(KES_CHART_PATH) + " import " + (dir / "2.txt").string() + " 1 --out " +
                    (dir / "chart.txt").string(),
                code);
  ASSERT_EQ(code, 0) << out;

  std::ofstream(dir / "play.txt") << "1 goto Niveles\n";
  out = runTool(
      std::string(KES_SIM_PATH) +
          " --fps 60 --autoplay --set nivel=1 --chart 1=" + (dir / "chart.txt").string() +
          " --data " + dir.string() + " --script " + (dir / "play.txt").string() +
          " --frames 20000 --stop-at-scene rm_menu --trace-every 100000 --trace scene,puntaje,vida",
      code);
  ASSERT_EQ(code, 0) << out;
  EXPECT_NE(out.find("\"scene\":\"rm_menu\",\"puntaje\":60000,\"vida\":100"), std::string::npos)
      << out;
}

}  // namespace
