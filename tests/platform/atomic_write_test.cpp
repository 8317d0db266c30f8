// The one way files are replaced: planted links, symlinked targets, non-regular targets,
// permissions, failures that leave nothing behind, and the stderr line of a failed save.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/atomic_write.hpp"
#include "platform/services.hpp"
#include "tests/support/data_dir.hpp"

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kes {
namespace {

namespace fs = std::filesystem;

class AtomicWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = test::freshDataDir("kes-atomic-");
    fs::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Every name in a folder: a temporary file left behind shows up here.
  static std::vector<std::string> names(const fs::path& d) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(d)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  fs::path dir;
};

TEST_F(AtomicWrite, ReplacesWholeAndLeavesNoTemporaryFile) {
  const fs::path file = dir / "data.ini";
  ASSERT_TRUE(writeFileAtomic(file, "first"));
  ASSERT_TRUE(writeFileAtomic(file, "second, longer"));
  EXPECT_EQ(slurp(file), "second, longer");
  EXPECT_EQ(names(dir), std::vector<std::string>{"data.ini"});
}

TEST_F(AtomicWrite, MissingFolderFailsWithTheReason) {
  std::string error;
  EXPECT_FALSE(writeFileAtomic(dir / "no-such-folder" / "data.ini", "text", &error));
  EXPECT_NE(error.find("no-such-folder"), std::string::npos) << error;
#ifdef _WIN32
  // The system's own words, in the language of the Windows installation.
  const auto reason = error.find("data.ini: ");
  ASSERT_NE(reason, std::string::npos) << error;
  EXPECT_GT(error.size(), reason + 10) << error;
#else
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
#endif
}

#ifndef _WIN32

TEST_F(AtomicWrite, PlantedLinksAtTemporaryNamesLeadNowhere) {
  const fs::path file = dir / "data.ini";
  const fs::path victim = dir / "victim";
  std::ofstream(victim) << "precious";
  // The names the temporary file used to have, and a guess at the hidden form.
  for (const char* name : {"data.ini.tmp", ".data.ini.tmp", ".data.ini.0000000000000000.tmp"})
    fs::create_symlink(victim, dir / name);
  ASSERT_TRUE(writeFileAtomic(file, "saved"));
  EXPECT_EQ(slurp(victim), "precious");
  EXPECT_EQ(slurp(file), "saved");
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(names(dir).size(), 5u);  // the file, the victim, the three links
}

TEST_F(AtomicWrite, SymlinkedTargetIsWrittenThroughAndKeepsItsMode) {
  fs::create_directories(dir / "real");
  const fs::path target = dir / "real" / "data.ini";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
  // A relative link, resolved from the link's own folder, not the working folder.
  fs::create_symlink("real/data.ini", dir / "data.ini");
  ASSERT_TRUE(writeFileAtomic(dir / "data.ini", "new"));
  EXPECT_TRUE(fs::is_symlink(dir / "data.ini"));
  EXPECT_EQ(slurp(target), "new");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(names(dir / "real"), std::vector<std::string>{"data.ini"});
}

TEST_F(AtomicWrite, DanglingLinkCreatesItsTargetAndLoopsFail) {
  fs::create_symlink("made.ini", dir / "data.ini");
  ASSERT_TRUE(writeFileAtomic(dir / "data.ini", "made"));
  EXPECT_EQ(slurp(dir / "made.ini"), "made");
  EXPECT_TRUE(fs::is_symlink(dir / "data.ini"));

  fs::create_symlink("b", dir / "a");
  fs::create_symlink("a", dir / "b");
  std::string error;
  EXPECT_FALSE(writeFileAtomic(dir / "a", "x", &error));
  EXPECT_NE(error.find("too many levels of symbolic links"), std::string::npos) << error;
}

TEST_F(AtomicWrite, NewFileTakesTheUsualModeNotATemporaryFilesOne) {
  const mode_t old = ::umask(022);
  const bool ok = writeFileAtomic(dir / "data.ini", "x");
  ::umask(old);
  ASSERT_TRUE(ok);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "data.ini").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(AtomicWrite, RefusesToReplaceWhatIsNotARegularFile) {
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directories(dir / "folder");
  fs::create_symlink("/dev/null", dir / "to-device");
  for (const char* name : {"fifo", "folder", "to-device"}) {
    std::string error;
    EXPECT_FALSE(writeFileAtomic(dir / name, "x", &error)) << name;
    EXPECT_NE(error.find("is not a regular file"), std::string::npos) << error;
  }
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  EXPECT_TRUE(fs::is_directory(dir / "folder"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
  EXPECT_EQ(names(dir), (std::vector<std::string>{"fifo", "folder", "to-device"}));
}

TEST_F(AtomicWrite, FailedWriteKeepsTheOldFileAndRemovesTheTemporaryOne) {
  const fs::path file = dir / "data.ini";
  std::ofstream(file) << "old";
  // A file size limit makes the write itself fail, for root too.
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  struct rlimit small = old;
  small.rlim_cur = 4096;
  auto* oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string error;
  const bool ok = writeFileAtomic(file, std::string(100000, 'x'), &error);
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(ok);
  EXPECT_NE(error.find("File too large"), std::string::npos) << error;
  EXPECT_EQ(slurp(file), "old");
  EXPECT_EQ(names(dir), std::vector<std::string>{"data.ini"});
}

TEST_F(AtomicWrite, MoveAsideKeepsTheFileUnderAFreshNameBesideIt) {
  std::ofstream(dir / "data.ini") << "records";
  const fs::path first = moveAside(dir / "data.ini", "unreadable");
  std::ofstream(dir / "data.ini") << "again";
  const fs::path second = moveAside(dir / "data.ini", "unreadable");
  ASSERT_FALSE(first.empty());
  ASSERT_FALSE(second.empty());
  EXPECT_NE(first, second);  // within the same second: never over the first one
  EXPECT_EQ(first.parent_path(), dir);
  EXPECT_EQ(first.filename().string().rfind("data.ini.unreadable-", 0), 0u) << first;
  EXPECT_EQ(slurp(first), "records");
  EXPECT_EQ(slurp(second), "again");
  EXPECT_FALSE(fs::exists(dir / "data.ini"));
}

// Only a regular file of the game's is ever renamed: a link is not followed (what it leads to
// may be anyone's), and a folder, a FIFO or a link loop stays where it is.
TEST_F(AtomicWrite, MoveAsideRefusesWhatIsNotARegularFile) {
  fs::create_directories(dir / "outside");
  std::ofstream(dir / "outside" / "real.ini") << "someone's";
  fs::create_symlink(dir / "outside" / "real.ini", dir / "link.ini");
  fs::create_directories(dir / "folder.ini");
  ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  fs::create_symlink("loop.ini", dir / "loop.ini");
  for (const char* name : {"link.ini", "folder.ini", "fifo.ini", "loop.ini"}) {
    std::string why;
    EXPECT_TRUE(moveAside(dir / name, "unreadable", &why).empty()) << name;
    EXPECT_NE(why.find("is not a regular file of the game's"), std::string::npos) << why;
  }
  EXPECT_EQ(names(dir), (std::vector<std::string>{"fifo.ini", "folder.ini", "link.ini", "loop.ini",
                                                  "outside"}));
  EXPECT_EQ(names(dir / "outside"), std::vector<std::string>{"real.ini"});
  EXPECT_EQ(slurp(dir / "outside" / "real.ini"), "someone's");
}

#endif

TEST_F(AtomicWrite, StaleTemporaryFilesAreRemovedAndNothingElse) {
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto make = [&](const std::string& name, bool stale) {
    std::ofstream(dir / name) << "x";
    if (stale) fs::last_write_time(dir / name, old);
  };
  make(".data.ini.0123456789abcdef.tmp", true);   // a killed save: removed
  make(".2.txt.fedcba9876543210.tmp", true);      // a killed recorder save: removed
  make(".data.ini.00000000000000ff.tmp", false);  // a save under way: kept
  make("data.ini.tmp", true);                     // not a name of ours: kept
  make(".data.ini.0123456789abcdeg.tmp", true);   // not a name of ours: kept
  make("data.ini", true);
  EXPECT_EQ(removeStaleTemporaries(dir), 2);
  EXPECT_EQ(names(dir), (std::vector<std::string>{".data.ini.00000000000000ff.tmp",
                                                  ".data.ini.0123456789abcdeg.tmp", "data.ini",
                                                  "data.ini.tmp"}));
}

// A save removes the temporaries of its own file that no write under way can own: left by a
// write whose folder was swapped before it could clean up. Others' and fresh ones stay.
TEST_F(AtomicWrite, ASaveRemovesItsFilesOldTemporaries) {
  const auto old =
      fs::file_time_type::clock::now() - kStaleTemporaryOfTarget - std::chrono::seconds(5);
  auto make = [&](const std::string& name, bool stale) {
    std::ofstream(dir / name) << "x";
    if (stale) fs::last_write_time(dir / name, old);
  };
  make(".data.ini.0123456789abcdef.tmp", true);     // this file's, left behind: removed
  make(".data.ini.00000000000000ff.tmp", false);    // this file's, under way: kept
  make(".options.ini.0123456789abcdef.tmp", true);  // another file's: left to start-up
  ASSERT_TRUE(writeFileAtomic(dir / "data.ini", "saved"));
  EXPECT_EQ(names(dir),
            (std::vector<std::string>{".data.ini.00000000000000ff.tmp",
                                      ".options.ini.0123456789abcdef.tmp", "data.ini"}));
}

#ifndef _WIN32
// The front end hears of each save and each failure, with the reason, from any writer.
TEST_F(AtomicWrite, TheSaveListenerHearsEverySaveAndEveryFailure) {
  struct Heard : SaveListener {
    std::vector<std::string> events;
    void saved(const fs::path& f) override { events.push_back("saved " + f.filename().string()); }
    void notSaved(const fs::path& f, const std::string& why) override {
      events.push_back("not saved " + f.filename().string() + ": " + shortSaveReason(why));
    }
  } heard;
  setSaveListener(&heard);
  writeFileAtomic(dir / "data.ini", "one");
  writeFileAtomic(dir / "missing" / "options.ini", "two");
  fs::create_directories(dir / "folder.ini");
  writeFileAtomic(dir / "folder.ini", "three");
  setSaveListener(nullptr);
  writeFileAtomic(dir / "data.ini", "unheard");
  EXPECT_EQ(heard.events, (std::vector<std::string>{
                              "saved data.ini", "not saved options.ini: NO SUCH FILE OR DIRECTORY",
                              "not saved folder.ini: IT EXISTS AND IS NOT A REGULAR FILE"}));
}
#endif

TEST(SaveFailure, TheShortReasonIsTheSystemsWordsInOneLine) {
  EXPECT_EQ(shortSaveReason("cannot write /a/.b.tmp: No space left on device"),
            "NO SPACE LEFT ON DEVICE");
  EXPECT_EQ(shortSaveReason("read-only"), "READ-ONLY");
  EXPECT_EQ(shortSaveReason("x: " + std::string(80, 'a')).size(), 40u);
}

TEST(SaveFailure, IsReportedOnceForEachFile) {
  ::testing::internal::CaptureStderr();
  reportSaveFailure("/nowhere/a.ini", "first reason");
  reportSaveFailure("/nowhere/a.ini", "second reason");
  reportSaveFailure("/nowhere/b.ini", "other file");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "kestrune: /nowhere/a.ini was not saved: first reason\n"
            "kestrune: /nowhere/b.ini was not saved: other file\n");
}

}  // namespace
}  // namespace kes
