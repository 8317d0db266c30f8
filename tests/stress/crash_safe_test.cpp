// Saves survive a crash at any moment: a helper writes saves in a loop and is killed with
// SIGKILL after a random delay, again and again; after every kill the file must read and hold
// the last reported save or the one in progress, complete, never a mix or a cut.
// Also: a data folder that cannot be written leaves the game running on its values in memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>

#include "charts/chart_text.hpp"
#include "game/host.hpp"
#include "platform/ini.hpp"
#include "state/settings.hpp"

namespace kes {
namespace {

namespace fs = std::filesystem;

fs::path freshDir(const std::string& name) {
  auto dir = fs::temp_directory_path() / ("kes-stress-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

struct Kill {
  std::int64_t lastReported = -1;  // the last complete save (0: none yet)
  std::string problem;             // why the helper did not die by our signal, if it did not
};

// Starts the helper, waits for it to be ready, lets it write for `delayMicros`, kills it.
Kill runAndKill(const std::string& mode, const fs::path& dir, int delayMicros) {
  Kill k;
  int fds[2];
  if (pipe(fds) != 0) {
    k.problem = "pipe failed";
    return k;
  }
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string fd = std::to_string(fds[1]);
    execl(KES_SAVE_WRITER, KES_SAVE_WRITER, mode.c_str(), dir.c_str(), fd.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  close(fds[1]);
  auto readOne = [&](std::int64_t& v) {
    std::size_t got = 0;
    auto* p = reinterpret_cast<char*>(&v);
    while (got < sizeof v) {
      ssize_t r = read(fds[0], p + got, sizeof v - got);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
      got += static_cast<std::size_t>(r);
    }
    return true;
  };
  std::int64_t v = 0;
  bool ready = readOne(v);
  if (ready) {
    k.lastReported = v;
    usleep(static_cast<useconds_t>(delayMicros));
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  while (readOne(v)) k.lastReported = v;
  close(fds[0]);
  if (!ready || !WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL)
    k.problem = "the helper was not killed while writing (status " + std::to_string(status) + ")";
  return k;
}

// Kills the helper `kills` times; `check` looks at the files after each kill and returns what
// is wrong with them (empty when all is well).
void killRepeatedly(const std::string& mode, const fs::path& dir, int kills, int maxDelayMicros,
                    const std::function<std::string(std::int64_t)>& check) {
  // A new seed each run, so runs try new moments; printed, and taken from KES_KILL_SEED, so a
  // failing run can be repeated.
  const char* given = std::getenv("KES_KILL_SEED");
  const unsigned seed =
      given ? static_cast<unsigned>(std::strtoul(given, nullptr, 10)) : std::random_device{}();
  std::cout << "kill delays from seed " << seed << " (KES_KILL_SEED=" << seed << " repeats them)"
            << std::endl;
  ::testing::Test::RecordProperty("kill_seed", std::to_string(seed));
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> delay(0, maxDelayMicros);
  for (int i = 0; i < kills; ++i) {
    Kill k = runAndKill(mode, dir, delay(rng));
    ASSERT_EQ(k.problem, "") << "kill " << i << ", seed " << seed;
    std::string bad = check(k.lastReported);
    ASSERT_EQ(bad, "") << "after kill " << i << " (last complete save " << k.lastReported
                       << "), seed " << seed;
  }
}

constexpr int kKills = 300;

TEST(CrashSafeSaves, SettingsFileHoldsTheLastSaveOrTheNextWhole) {
  const fs::path dir = freshDir("settings");
  const fs::path file = dir / kSettingsFile;
  std::ofstream(file) << "[Niveles]\ndificultad = HARD\n";
  killRepeatedly("settings", dir, kKills, 3000, [&](std::int64_t last) -> std::string {
    // Each run of the helper numbers its saves on from the records it found (they only improve).
    IniFile ini(file);
    if (ini.readString(kSettingsSection, "dificultad", "") != "HARD") return "dificultad lost";
    if (ini.readReal(kSettingsSection, "gamemodes", -1) != 2) return "gamemodes lost";
    const double first = ini.readReal(kSettingsSection, "global.pianorecord1[0]", -1);
    for (const char* prefix :
         {"global.pianorecord1[", "global.pianorecord2[", "global.pianorecord3["})
      for (int i = 0; i <= 10; ++i) {
        std::string key = prefix + std::to_string(i) + "]";
        double v = ini.readReal(kSettingsSection, key, -1);
        if (v != first)
          return key + " = " + std::to_string(v) + ", others " + std::to_string(first);
      }
    const double cal = ini.readReal(kSettingsSection, "calibration", -1);
    if (last == 0) return "";  // killed before its first save: the previous run's file stands
    if (first != last && first != last + 1) return "records of save " + std::to_string(first);
    // The calibration of a save is written after its records.
    if (cal != last && cal != last + 1) return "calibration of save " + std::to_string(cal);
    if (cal > first) return "calibration of a save whose records are missing";
    return "";
  });
  fs::remove_all(dir);
}

TEST(CrashSafeSaves, RecorderFileHoldsTheLastSaveOrTheNextWhole) {
  const fs::path dir = freshDir("recorder");
  const fs::path file = dir / "8.txt";
  std::int64_t entriesBefore = 0;  // the file's entries before this run of the helper
  killRepeatedly("recorder", dir, kKills / 3, 6000, [&](std::int64_t last) -> std::string {
    if (!fs::exists(file)) return last == 0 ? "" : "no file after save " + std::to_string(last);
    RecorderRead r = readRecorderFile(file.string());
    if (!r.file) return "unreadable: " + r.error;
    if (r.file->section != "8.txt") return "section " + r.file->section;
    const auto& chart = r.file->chart;
    const auto n = static_cast<std::int64_t>(chart.entries());
    // Each run records from entry 1 again and rewrites all it has; entries beyond those, from
    // a longer earlier run, stay in the file.
    bool whole =
        n == std::max(entriesBefore, 3 * last) || n == std::max(entriesBefore, 3 * (last + 1));
    if (!whole) return std::to_string(n) + " entries";
    for (std::size_t i = 1; i <= chart.entries(); ++i)
      if (chart.Nota_[i] != sixDecimalText(static_cast<long long>((i - 1) % 6 + 1)))
        return "entry " + std::to_string(i) + " has lane code " + chart.Nota_[i];
    entriesBefore = n;
    return "";
  });
  fs::remove_all(dir);
}

// As root no permission stops a write, so the unwritable folder is one whose parent is a
// regular file, and the full disk a temporary file that is /dev/full.
TEST(CrashSafeSaves, UnwritableDataFolderKeepsTheGameOnItsValues) {
  const fs::path base = freshDir("unwritable");
  std::ofstream(base / "file") << "x";
  HeadlessHost host(base / "file" / "data", 3);
  host.start();
  host.frames(30);
  Globals& g = host.g();
  EXPECT_EQ(g.dificultad, "INSANE");
  EXPECT_EQ(g.calibration, 60);
  g.dificultad = "EASY";
  g.calibration = 75;
  g.pianorecord2[4] = 9000;
  const fs::path file = host.game().dataPath(kSettingsFile);
  writeDifficulty(g, file, nullptr);
  writeCalibration(g, file, nullptr);
  Game_End(g, file, nullptr);
  host.frames(30);
  EXPECT_EQ(g.dificultad, "EASY");
  EXPECT_EQ(g.calibration, 75);
  EXPECT_EQ(g.pianorecord2[4], 9000);
  fs::remove_all(base);
}

// A link planted where the temporary file used to be named leads the save nowhere.
TEST(CrashSafeSaves, PlantedLinkBesideTheFileLeadsTheSaveNowhere) {
  const fs::path dir = freshDir("planted");
  const fs::path file = dir / kSettingsFile;
  std::ofstream(file) << "[Niveles]\ncalibration = 60.000000\n";
  std::ofstream(dir / "victim") << "precious";
  fs::create_symlink(dir / "victim", dir / "data.ini.tmp");
  {
    IniFile ini(file);
    ini.writeReal(kSettingsSection, "calibration", 90);
    EXPECT_TRUE(ini.close());
  }
  std::ifstream in(dir / "victim");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "precious");
  EXPECT_EQ(IniFile(file).readReal(kSettingsSection, "calibration", 0), 90);
  fs::remove_all(dir);
}

// As root no permission stops a write: a settings file that is a link to /dev/full is
// refused as a whole, and the device stays a device.
TEST(CrashSafeSaves, LinkToADeviceIsNeverReplaced) {
  const fs::path dir = freshDir("device");
  const fs::path file = dir / kSettingsFile;
  fs::create_symlink("/dev/full", file);
  IniFile ini(file);
  EXPECT_EQ(ini.state(), IniFile::State::Unreadable);
  ini.writeReal(kSettingsSection, "calibration", 90);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(ini.close());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("was not saved"), std::string::npos);
  EXPECT_TRUE(fs::is_character_file("/dev/full"));
  EXPECT_TRUE(fs::is_symlink(file));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kes
