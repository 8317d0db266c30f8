// Saves in a whole headless game: what is not a regular file of the game's is never renamed,
// replaced or deleted, whatever stands at the name of a file the game writes, and two copies
// of the game on one data folder keep each other's records.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "game/host.hpp"
#include "platform/ini.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "state/catalogue.hpp"
#include "state/settings.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every name below `dir`, links not followed, with what each is: the picture of a folder that a
// test compares before and after (the tests of hostile targets, which need POSIX links and FIFOs).
[[maybe_unused]] std::vector<std::string> tree(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_status st = it->symlink_status();
    std::string what = it->path().lexically_relative(dir).string() + " ";
    if (fs::is_symlink(st))
      what += "link to " + fs::read_symlink(it->path()).string();
    else if (fs::is_regular_file(st))
      what += "file: " + slurp(it->path());
    else
      what += "type " + std::to_string(static_cast<int>(st.type()));
    out.push_back(what);
  }
  std::sort(out.begin(), out.end());
  return out;
}

#ifndef _WIN32

// What stands at the name of a file the game writes. `outside` is a folder beside the data
// folder that nothing of the game's should touch.
struct Hostile {
  const char* name;
  bool needsRoot;
  std::function<void(const fs::path& at, const fs::path& outside)> make;
};

const Hostile kHostile[] = {
    {"folder", false,
     [](const fs::path& at, const fs::path&) {
       fs::create_directories(at);
       std::ofstream(at / "inside.txt") << "kept";
     }},
    {"fifo", false, [](const fs::path& at, const fs::path&) { ::mkfifo(at.c_str(), 0600); }},
    // A copy of /dev/null's node: only root may make one.
    {"device", true,
     [](const fs::path& at, const fs::path&) {
       ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3));
     }},
    {"link out to a folder", false,
     [](const fs::path& at, const fs::path& outside) {
       fs::create_directories(outside / "folder");
       fs::create_symlink(outside / "folder", at);
     }},
    {"link out to a damaged file", false,
     [](const fs::path& at, const fs::path& outside) {
       std::ofstream(outside / "zeros.ini", std::ios::binary) << std::string(64, '\0');
       fs::create_symlink(outside / "zeros.ini", at);
     }},
    {"link loop", false,
     [](const fs::path& at, const fs::path&) { fs::create_symlink(at.filename(), at); }},
};

// Each file the game writes, and the steps that make the game write it.
struct Written {
  const char* file;
  std::function<void(HeadlessHost&)> save;
};

void tapKeys(HeadlessHost& host, std::initializer_list<int> keys) {
  for (int k : keys) {
    host.frame({keyDown(k)});
    host.frame({keyUp(k)});
  }
}

const Written kWritten[] = {
    {"data.ini",
     [](HeadlessHost& host) {
       Kestrune& k = host.game();
       EXPECT_FALSE(writeDifficulty(k.g, k.dataPath(kSettingsFile), &host.log));
       EXPECT_FALSE(Game_End(k.g, k.dataPath(kSettingsFile), &host.log));
     }},
    {"options.ini",
     [](HeadlessHost& host) {
       std::string why;
       host.options.change([](Options& o) { o.volume = 40; }, &why);
       EXPECT_FALSE(why.empty());
       EXPECT_EQ(host.options.get().volume, 40);  // kept for this run
     }},
    // The chart recorder on track 8: a lane key, then Space saves.
    {"8.txt",
     [](HeadlessHost& host) {
       host.game().gotoScene("Creador");
       host.frames(3);
       ASSERT_EQ(host.scene().name(), "Creador");
       tapKeys(host, {key::A, key::Space});
       host.game().gotoScene("rm_valores");
       host.frames(2);
     }},
};

TEST(HostileTargets, AreLeftAsTheyWereAndTheGamePlaysWithoutSavingOverThem) {
  for (const Hostile& h : kHostile) {
    for (const Written& w : kWritten) {
      SCOPED_TRACE(std::string(h.name) + " at " + w.file);
      if (h.needsRoot && ::geteuid() != 0) {
        std::cout << "[  SKIPPED ] a " << h.name << " is made only as root\n";
        continue;
      }
      const fs::path root = test::freshDataDir("kes-hostile-");
      const fs::path dir = root / "data", outside = root / "outside";
      fs::create_directories(dir);
      fs::create_directories(outside);
      h.make(dir / w.file, outside);
      const auto dataBefore = tree(dir);
      const auto outsideBefore = tree(outside);
      ::testing::internal::CaptureStderr();
      {
        HeadlessHost host(dir, 5);
        host.start([&] { host.g().menu_song = 8; });
        host.frames(5);
        w.save(host);
        // The game plays on: the splash takes a tap and the album screen follows.
        host.frame({pointerDown(360, 800)});
        host.frame({pointerUp(360, 800)});
        host.frames(60);
        EXPECT_EQ(host.scene().name(), "rm_Albunes");
      }
      const std::string err = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(err.find((dir / w.file).string() + " could not be read"), std::string::npos) << err;
      EXPECT_NE(err.find("it is left as it was"), std::string::npos) << err;
      EXPECT_NE(err.find((dir / w.file).string() + " was not saved"), std::string::npos) << err;
      EXPECT_EQ(tree(outside), outsideBefore);
      // The data folder holds what it held, and at most the game's other files, newly written.
      std::vector<std::string> now = tree(dir);
      std::erase_if(now, [&](const std::string& e) {
        for (const char* other : {"data.ini file: ", "options.ini file: "})
          if (e.rfind(other, 0) == 0 && e.rfind(w.file, 0) != 0) return true;
        return false;
      });
      EXPECT_EQ(now, dataBefore);
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  }
}

#endif

// Completes the current level of `host` with `score` on a chart of no notes: the completion
// saves the records through Game_End.
void completeLevel(HeadlessHost& host, int level, double score) {
  host.g().nivel = level;
  Canciones(host.g());
  Colores(host.g());
  host.game().gotoScene("Niveles");
  host.frame();
  ASSERT_EQ(host.scene().name(), "Niveles");
  obj_prueba_lvl& c = *host.scene().first<obj_prueba_lvl>();
  c.Alarm_ = {"", "10.000000"};
  c.Nota_ = {"", "6.000000"};
  constexpr std::int64_t k60fps = 16667;
  for (int f = 0; f < 400 && !host.audio.isPlaying(host.g().menu_song); ++f) host.frame({}, k60fps);
  ASSERT_TRUE(host.audio.isPlaying(host.g().menu_song));
  host.g().puntaje = score;
  host.audio.stopAll();
  for (int f = 0; f < 100 && !c.completed; ++f) host.frame({}, k60fps);
  ASSERT_TRUE(c.completed);
}

// Two copies started on one data folder, each raising a record of its own and saving in turn:
// neither save undoes the other's record, and a better record replaces a worse one.
TEST(TwoCopies, OnOneDataFolderKeepBothPlayersRecords) {
  const fs::path dir = test::freshDataDir("kes-two-copies-");
  {
    HeadlessHost first(dir, 1), second(dir, 2);
    first.start([&] { first.g().dificultad = "HARD"; });
    second.start([&] { second.g().dificultad = "HARD"; });
    first.frames(3);
    second.frames(3);
    completeLevel(first, 3, 4200);
    completeLevel(second, 5, 6100);
    // The second copy's memory never saw 4200; the first's never saw 6100.
    EXPECT_EQ(second.g().pianorecord2[3], 0);
    completeLevel(first, 5, 5000);   // worse than the second player's 6100
    completeLevel(second, 3, 4800);  // better than the first player's 4200
  }
  IniFile ini(dir / kSettingsFile);
  EXPECT_EQ(ini.readReal(kSettingsSection, "global.pianorecord2[3]", -1), 4800);
  EXPECT_EQ(ini.readReal(kSettingsSection, "global.pianorecord2[5]", -1), 6100);
  Globals g;
  loadAndWriteBackSettings(g, dir / kSettingsFile, nullptr);
  EXPECT_EQ(g.pianorecord2[3], 4800);
  EXPECT_EQ(g.pianorecord2[5], 6100);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace kes
