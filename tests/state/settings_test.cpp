/*
 * Runs the settings load, the single-key writers and Game_End against a real data.ini, then
 * compares the Globals in memory with what a newly opened IniFile reads back. A test usually
 * writes raw bytes to the file, loads them into a new Globals and checks both sides. The load
 * comes before most saves because it fills the file up to the full set of keys that later counts
 * build on. The later tests damage the file, bar access to it or put a link in its place, and
 * check that stored records are not lost.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/ini.hpp"
#include "platform/services.hpp"
#include "state/settings.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

// Gives each test an emptied folder. The member file is only a path at first: data.ini does not
// exist until the test or the code under test writes it, so a test that writes nothing begins as a
// first run.
class Settings : public ::testing::Test {
 protected:
  void SetUp() override {
    // Per process: other checkouts run these same tests at the same time.
    dir = test::freshDataDir("kes-settings-");
    // Leftovers must go first, since keyCount and keptAside would count what an earlier run left
    // behind.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    file = dir / "data.ini";
  }
  std::string read() const {
    std::ifstream in(file);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  // Counts lines with an equals sign, whatever their section. A missing file reads as an empty
  // string and so counts 0.
  int keyCount() const {
    std::istringstream in(read());
    int n = 0;
    for (std::string l; std::getline(in, l);)
      if (l.find('=') != std::string::npos) ++n;
    return n;
  }
  std::filesystem::path dir, file;
};

TEST_F(Settings, FirstRunWritesEveryKeyWithItsDefault) {
  Globals g;
  g.dificultad = "EASY";  // whatever start-up held before, the file decides
  loadAndWriteBackSettings(g, file, nullptr);
  EXPECT_EQ(g.dificultad, "INSANE");
  EXPECT_EQ(g.gamemodes, 2);
  EXPECT_EQ(g.calibration, 60);
  // Three settings plus three piano record tables of 11 entries each, indices 0 to 10: 3 + 33 =
  // 36.
  EXPECT_EQ(keyCount(), 36);
  IniFile f(file);
  EXPECT_EQ(f.readString("Niveles", "dificultad", ""), "INSANE");
  EXPECT_EQ(f.readString("Niveles", "gamemodes", ""), "2.000000");
  EXPECT_EQ(f.readString("Niveles", "calibration", ""), "60.000000");
  EXPECT_EQ(f.readString("Niveles", "global.pianorecord3[10]", ""), "0.000000");
  EXPECT_EQ(f.readString("Niveles", "global.pianorecord1[0]", ""), "0.000000");
}

TEST_F(Settings, PartialFileKeepsItsValuesAndGainsTheRest) {
  // The temporary stream closes at the end of this statement, so the bytes are in the file before
  // the load opens it.
  std::ofstream(file) << "[Niveles]\ndificultad=HARD\nglobal.pianorecord2[3]=12345\n";
  Globals g;
  loadAndWriteBackSettings(g, file, nullptr);
  EXPECT_EQ(g.dificultad, "HARD");
  EXPECT_EQ(g.pianorecord2[3], 12345);
  EXPECT_EQ(keyCount(), 36);
  IniFile f(file);
  EXPECT_EQ(f.readString("Niveles", "global.pianorecord2[3]", ""), "12345.000000");
  EXPECT_EQ(f.readString("Niveles", "dificultad", ""), "HARD");
}

// One stored file and the values a load must give for it. The content is a C string and ends at
// its first zero byte, so inputs holding zero bytes are built as std::string in a separate test.
struct BadCase {
  const char* content;
  const char* dificultad;
  int gamemodes;
  double calibration;
};

class SettingsBadFiles : public Settings, public ::testing::WithParamInterface<BadCase> {};

TEST_P(SettingsBadFiles, ReadAsDefaultsAndRepaired) {
  // Binary mode keeps the bytes exactly as given, with no line-end translation on Windows.
  std::ofstream(file, std::ios::binary) << GetParam().content;
  Globals g;
  loadAndWriteBackSettings(g, file, nullptr);
  EXPECT_EQ(g.dificultad, GetParam().dificultad);
  EXPECT_EQ(g.gamemodes, GetParam().gamemodes);
  EXPECT_EQ(g.calibration, GetParam().calibration);
  // A stored nan must have become 0, because nan compares unequal to everything and would fail
  // here.
  for (double r : g.pianorecord1) EXPECT_EQ(r, 0);
  EXPECT_EQ(keyCount(), 36);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SettingsBadFiles,
    ::testing::Values(
        BadCase{"", "INSANE", 2, 60}, BadCase{"\x01\x02garbage\xff\xfe]]]\n===", "INSANE", 2, 60},
        BadCase{"[Niveles]\ndificultad=HA", "INSANE", 2, 60},  // truncated
        // A mode the toggle does not know is kept as stored; see StoredModeTheToggleDoesNotKnow.
        BadCase{"[Niveles]\ndificultad=easy\ngamemodes=3\ncalibration=0\n", "INSANE", 3, 60},
        BadCase{"[Niveles]\ngamemodes=2.5\n", "INSANE", 2, 60},  // no whole number: the default
        BadCase{"[Niveles]\ngamemodes=1\ncalibration=-5\nglobal.pianorecord1[1]=nan\n", "INSANE", 1,
                60},
        BadCase{"[Niveles]\ncalibration=120.5\ngamemodes=abc\n", "INSANE", 2, 120.5},
        // Within the game's tolerance of 1, a stored mode is mode 1.
        BadCase{"[Niveles]\ngamemodes=1.000001\n", "INSANE", 1, 60}));

// A stored game mode other than 1 and 2 stays as it was, in memory and in the file, until the
// mode toggle changes it; a save at the end of a level writes no records for it.
TEST_F(Settings, StoredModeTheToggleDoesNotKnowIsKept) {
  // Each value is neither 1 nor 2, even within the tolerance. For 3.000001, std::stoi stops at the
  // dot, so the expected mode is 3.
  for (const char* stored : {"3", "0", "-7", "3.000001"}) {
    SCOPED_TRACE(stored);
    std::ofstream(file, std::ios::binary) << "[Niveles]\ngamemodes=" << stored << "\n";
    Globals g;
    loadAndWriteBackSettings(g, file, nullptr);
    const int want = std::stoi(stored);
    EXPECT_EQ(g.gamemodes, want);
    IniFile f(file);
    // The fallback 99 matches none of the expected modes, so a missing key cannot pass.
    EXPECT_EQ(f.readReal("Niveles", "gamemodes", 99), want);
  }
}

// A stored calibration that could trap the player in a level is read as the nearest bound of
// the range (or as the default, when it is no usable number) and the repair is written back.
TEST_F(Settings, CalibrationOutOfTheRangeIsReadAsItsNearestBoundAndWrittenBack) {
  // Each pair is the stored text and the text expected after the load. Both bounds, 10 and 400,
  // belong to the range. Finite positive numbers go to the nearest bound, so 9.5 gives 10 and
  // 1e300 gives 400, while zero, negatives, nan and inf give the default 60.
  const std::pair<const char*, const char*> cases[] = {
      {"0.0001", "10.000000"}, {"9.5", "10.000000"},    {"10", "10.000000"},  {"400", "400.000000"},
      {"10000", "400.000000"}, {"1e300", "400.000000"}, {"0", "60.000000"},   {"-5", "60.000000"},
      {"nan", "60.000000"},    {"inf", "60.000000"},    {"144", "144.000000"}};
  for (const auto& [stored, read] : cases) {
    std::ofstream(file, std::ios::trunc) << "[Niveles]\ncalibration=" << stored << "\n";
    Globals g;
    loadAndWriteBackSettings(g, file, nullptr);
    EXPECT_TRUE(calibrationInRange(g.calibration)) << stored;
    EXPECT_EQ(IniFile(file).readString("Niveles", "calibration", ""), read) << stored;
  }
}

TEST_F(Settings, EachControlWritesItsOneKey) {
  Globals g;
  loadAndWriteBackSettings(g, file, nullptr);
  g.dificultad = "EASY";
  g.gamemodes = 1;
  g.calibration = 75.25;
  g.pianorecord1[4] = 999;  // not written by the controls
  writeDifficulty(g, file, nullptr);
  writeGameMode(g, file, nullptr);
  writeCalibration(g, file, nullptr);
  IniFile f(file);
  EXPECT_EQ(f.readString("Niveles", "dificultad", ""), "EASY");
  EXPECT_EQ(f.readString("Niveles", "gamemodes", ""), "1.000000");
  EXPECT_EQ(f.readString("Niveles", "calibration", ""), "75.250000");
  EXPECT_EQ(f.readString("Niveles", "global.pianorecord1[4]", ""), "0.000000");
}

TEST_F(Settings, GameEndWritesOnlyTheActiveModesRecords) {
  Globals g;
  loadAndWriteBackSettings(g, file, nullptr);
  g.pianorecord3[5] = 4500;
  g.gamemodes = 1;  // switched before the save: mode 2's record stays in memory only
  Game_End(g, file, nullptr);
  {
    // This reader lives only in the block, and a new one is opened after the next save, so each
    // check sees the file as it then stands.
    IniFile f(file);
    EXPECT_EQ(f.readString("Niveles", "global.pianorecord3[5]", ""), "0.000000");
    EXPECT_EQ(f.readString("Niveles", "global.record2[7]", ""), "0.000000");
  }
  // The mode 1 save adds 33 keys of its own beside the 36 from the load, 69 in all.
  EXPECT_EQ(keyCount(), 36 + 33);
  // The 4500 is still in memory, so saving again in mode 2 now brings it to the file.
  g.gamemodes = 2;
  Game_End(g, file, nullptr);
  IniFile f(file);
  EXPECT_EQ(f.readString("Niveles", "global.pianorecord3[5]", ""), "4500.000000");
  // The mode-1 keys are never read back.
  Globals again;
  loadAndWriteBackSettings(again, file, nullptr);
  EXPECT_EQ(again.pianorecord3[5], 4500);
  EXPECT_EQ(again.record2[7], 0);
  g.gamemodes = 7;
  // The log is passed to this last call alone, so an entry in it could come from nowhere else.
  EventLog log;
  Game_End(g, file, &log);
  EXPECT_TRUE(log.events().empty());  // any other mode writes nothing
}

// The names in the data folder other than data.ini: where a file kept aside shows up.
std::vector<std::filesystem::path> keptAside(const std::filesystem::path& dir) {
  std::vector<std::filesystem::path> out;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename() != "data.ini") out.push_back(e.path());
  return out;
}

const char* const kRecords = "[Niveles]\ndificultad=HARD\nglobal.pianorecord2[3]=12345\n";

TEST_F(Settings, DamageCostsOnlyTheDamagedLines) {
  std::string utf16 = "\xFF\xFE";
  // Widens the text to little-endian UTF-16 after its FF FE mark: each character is followed by a
  // zero byte, so '[' becomes 5B 00. The braces make a two-character string; parentheses would
  // mean a count and a fill character.
  for (const char* c = kRecords; *c; ++c) utf16 += std::string{*c, '\0'};
  const std::string cases[] = {
      "[Niveles]\ndificultad=HARD\n" + std::string(3, '\0') + "\nglobal.pianorecord2[3]=12345\n",
      utf16,
  };
  for (const std::string& bytes : cases) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    Globals g;
    loadAndWriteBackSettings(g, file, nullptr);
    EXPECT_EQ(g.dificultad, "HARD");
    EXPECT_EQ(g.pianorecord2[3], 12345);
    EXPECT_EQ(keyCount(), 36);
    IniFile f(file);
    EXPECT_EQ(f.readString("Niveles", "global.pianorecord2[3]", ""), "12345.000000");
    EXPECT_TRUE(keptAside(dir).empty());
  }
}

TEST_F(Settings, FileThatCannotBeReadIsKeptAsideAndAFreshOneWritten) {
  // The first case begins with good records, so only its size, 17 MB of padding, can be the reason
  // it is refused.
  std::vector<std::pair<std::string, std::string>> cases = {
      {kRecords + std::string(17u << 20, ';'), "larger than 16 MB"},
      {std::string(4096, '\0'), "holds no readable line"}};
#ifndef _WIN32
  if (::geteuid() != 0) cases.emplace_back(kRecords, "Permission denied");  // root reads anything
#endif
  for (const auto& [bytes, why] : cases) {
    // Every case needs a new folder, as exactly one file kept aside is expected and the last
    // case's file would be counted too.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::ofstream(file, std::ios::binary) << bytes;
#ifndef _WIN32
    // Write-only for the owner: opening it to read fails, but renaming needs rights on the folder
    // only, so it can still be moved aside.
    if (why == "Permission denied") ::chmod(file.c_str(), 0200);
#endif
    Globals g;
    ::testing::internal::CaptureStderr();
    loadAndWriteBackSettings(g, file, nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(g.dificultad, "INSANE") << why;
    EXPECT_EQ(keyCount(), 36) << why;
    const auto aside = keptAside(dir);
    // Stops the test here on a wrong count, because aside[0] is used below.
    ASSERT_EQ(aside.size(), 1u) << why;
    EXPECT_EQ(aside[0].filename().string().rfind("data.ini.unreadable-", 0), 0u);
    // A renamed file keeps its mode, so the write-only one needs read permission before its bytes
    // can be compared.
    std::filesystem::permissions(aside[0], std::filesystem::perms::owner_read,
                                 std::filesystem::perm_options::add);
    std::ifstream in(aside[0], std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes) << why;
    EXPECT_EQ(err, "kestrune: " + file.string() + " could not be read (" + why + "); kept as " +
                       aside[0].filename().string() + ", a fresh one is written\n");
  }
}

#ifndef _WIN32
TEST_F(Settings, FileThatCanNeitherBeReadNorMovedIsLeftAlone) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads and moves anything";
  // The file becomes write-only and its folder read-only, so it can be neither read nor renamed.
  // It could still be opened for writing, so the unchanged content shows that the load and both
  // saves hold back from overwriting records they could not read.
  std::ofstream(file) << kRecords;
  ::chmod(file.c_str(), 0200);
  ::chmod(dir.c_str(), 0500);
  Globals g;
  g.dificultad = "EASY";
  ::testing::internal::CaptureStderr();
  loadAndWriteBackSettings(g, file, nullptr);
  writeDifficulty(g, file, nullptr);
  Game_End(g, file, nullptr);
  // The modes are put back before the checks, since read() would return an empty string for a file
  // it may not open.
  const std::string err = ::testing::internal::GetCapturedStderr();
  ::chmod(dir.c_str(), 0700);
  ::chmod(file.c_str(), 0600);
  EXPECT_EQ(g.dificultad, "INSANE");  // the defaults, in memory only
  EXPECT_EQ(read(), kRecords);
  EXPECT_TRUE(keptAside(dir).empty());
  EXPECT_NE(err.find("it is left as it was and the game plays with the defaults"),
            std::string::npos)
      << err;
}

TEST_F(Settings, SymlinkedFileStaysALinkAndKeepsItsMode) {
  std::filesystem::create_directories(dir / "real");
  const auto target = dir / "real" / "data.ini";
  // The target's mode becomes 0604, which a new file would not get under the common umask 022
  // (0666 becomes 0644), so a file replaced without copying its mode would show.
  std::ofstream(target) << kRecords;
  ::chmod(target.c_str(), 0604);
  std::filesystem::create_symlink(target, file);
  Globals g;
  loadAndWriteBackSettings(g, file, nullptr);
  // The stored file names no game mode, so the default 2 applies and Game_End writes this table.
  g.pianorecord2[3] = 20000;
  Game_End(g, file, nullptr);
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  IniFile f(target);
  EXPECT_EQ(f.readString("Niveles", "global.pianorecord2[3]", ""), "20000.000000");
  EXPECT_EQ(f.readString("Niveles", "dificultad", ""), "HARD");
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  // The mask drops the file type bits and leaves the permission and special bits to compare.
  EXPECT_EQ(st.st_mode & 07777, 0604u);
}
#endif

TEST_F(Settings, UnwritableFolderChangesNothingAndKeepsValues) {
  Globals g;
  g.pianorecord1[2] = 77;
  // Its parent folder does not exist, so neither the save nor the load can create the file.
  auto missing = dir / "gone" / "data.ini";
  Game_End(g, missing, nullptr);
  loadAndWriteBackSettings(g, missing, nullptr);
  EXPECT_FALSE(std::filesystem::exists(missing));
  EXPECT_EQ(g.dificultad, "INSANE");
}

}  // namespace
}  // namespace kes
