// kestrune-chart sound: writes the game's own sounds, by the game's names, and refuses others.
#include <gtest/gtest.h>

#include <filesystem>

#include "assets/music/scores.hpp"
#include "assets/music/wav.hpp"

// The chart tool runs as a process of its own; the Windows cross build has no such tool.
#ifndef _WIN32
#include <sys/wait.h>

namespace kes {
namespace {

int tool(const std::string& args, std::string& out) {
  const std::string cmd = std::string(KES_CHART_TOOL) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[4096];
  out.clear();
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SoundTool, WritesTheGamesSoundsByTheirNamesAndRefusesOthers) {
  const auto dir = std::filesystem::path(KES_BINARY_DIR) / "test-sound-tool";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::string out;
  for (int index : {snd_traniscion, 5}) {
    const std::string file = (dir / (soundName(index) + ".wav")).string();
    ASSERT_EQ(tool("sound " + soundName(index) + " " + file, out), 0) << out;
    const auto wav = readWav(file);
    ASSERT_TRUE(wav) << soundName(index);
    EXPECT_EQ(wav->samples, synth::render(music::scoreOf(index)).samples) << soundName(index);
  }
  EXPECT_EQ(tool("sound snd_nothing " + (dir / "x.wav").string(), out), 2);
  EXPECT_NE(out.find("snd_traniscion"), std::string::npos) << out;
  EXPECT_FALSE(std::filesystem::exists(dir / "x.wav"));
  EXPECT_NE(tool("sound 16 " + (dir / "x.wav").string(), out), 0);
  EXPECT_NE(tool("music-stats 11", out), 0);
}

}  // namespace
}  // namespace kes
#endif
