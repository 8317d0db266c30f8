// What every program says for --help, and the game's refusal to run where nothing shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#ifndef _WIN32
namespace {

struct Result {
  int code;
  std::string out;
};

Result run(const std::string& cmd) {
  Result r{0, ""};
  FILE* p = popen((cmd + " 2>&1").c_str(), "r");
  if (!p) return {-1, ""};
  std::array<char, 4096> buf;
  while (std::size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
  const int status = pclose(p);
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TEST(Help, EveryProgramExplainsItselfAndExitsZero) {
  struct Case {
    std::string program;
    std::vector<std::string> mentions;
  };
  std::vector<Case> cases{
      {KES_ART_PATH, {"--icon SIZE FILE.png", "--mock-play", "no data folder", "environment"}},
      {KES_CHART_PATH, {"import", "charts/data", "environment"}},
      // The script language, the scenes and the trace fields, so a script can be written from
      // the usage alone.
      {KES_SIM_PATH,
       {"press KEY", "tapon KIND", "goto SCENE", "LEFT", "PAD_A", "PAD_START", "rm_menu", "Niveles",
        "sync_error_ms", "count:KIND", "--data DIR", "TMPDIR"}},
  };
#ifdef KES_GAME_PATH
  cases.push_back({KES_GAME_PATH,
                   {"--set", "XDG_DATA_HOME", "KES_STATS", "KES_SOFTWARE", "KES_FRAMES",
                    "SDL_VIDEODRIVER", "Morrowgale Games/The Kestrune", "3 no display"}});
#endif
  for (const Case& c : cases) {
    const Result r = run(c.program + " --help");
    EXPECT_EQ(r.code, 0) << c.program << ": " << r.out;
    for (const std::string& m : c.mentions)
      EXPECT_NE(r.out.find(m), std::string::npos) << c.program << " --help lacks " << m;
  }
}

#ifdef KES_GAME_PATH
// Without a display the game says so in a line and stops, with its own exit code, instead of
// running unseen on a driver that shows nothing.
TEST(Help, WithoutADisplayTheGameStopsWithExitCodeThree) {
  // x11 named with no X server, and nothing named: SDL then falls back to a driver that shows
  // nothing, which the game must not take for a display.
  for (const char* driver : {"x11", ""}) {
    const std::string env =
        std::string("env -u DISPLAY -u WAYLAND_DISPLAY ") +
        (*driver ? std::string("SDL_VIDEODRIVER=") + driver : std::string("-u SDL_VIDEODRIVER")) +
        " XDG_RUNTIME_DIR= SDL_AUDIODRIVER=dummy KES_FRAMES=30 ";
    const Result r = run(env + KES_GAME_PATH);
    EXPECT_EQ(r.code, 3) << driver << ": " << r.out;
    EXPECT_NE(r.out.find("kestrune: no display"), std::string::npos) << driver << ": " << r.out;
  }
}
#endif

#ifdef KES_GAME_PATH
// A start-up choice the game cannot take is refused in one line that names it and why, with
// the exit code of a bad argument, before anything opens (so no display is needed here).
TEST(Help, TheGameRefusesABadSetInOneLineWithExitCodeTwo) {
  const struct {
    const char* args;
    const char* line;
  } cases[] = {
      {"--set nivel=abc", "kestrune: --set nivel=abc: nivel takes a whole number"},
      {"--set nivel", "kestrune: --set nivel: takes NAME=VALUE"},
      {"--set =3", "kestrune: --set =3: takes NAME=VALUE"},
      {"--set nivel=2 --set nosuchvalue=1", "unknown shared value \"nosuchvalue\""},
  };
  for (const auto& c : cases) {
    const Result r = run(std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 ") +
                         KES_GAME_PATH + " " + c.args);
    EXPECT_EQ(r.code, 2) << c.args << ": " << r.out;
    EXPECT_NE(r.out.find(c.line), std::string::npos) << c.args << ": " << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << c.args << ": " << r.out;
  }
}
#endif

}  // namespace
#endif
