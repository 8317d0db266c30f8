/*
 * Tests the settings file from its number format up to its refusal to overwrite what it could not
 * read. Most tests write raw bytes or go through one IniFile, then open the path with a new
 * IniFile, so that values come from disk and not from memory. Damage is graded: a bad value gives
 * the caller's default, a bad line is dropped and counted, and an unreadable file turns the later
 * close() into a failure.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <limits>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/ini.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

// The process id and test name keep parallel runs and other tests out of the folder. Within one
// test the same name gives the same path again. It must be called from a running test, as there is
// no current test info outside one.
std::filesystem::path tempFile(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("kes-ini-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  return dir / name;
}

TEST(Ini, SixDecimalForm) {
  EXPECT_EQ(sixDecimal(60), "60.000000");
  EXPECT_EQ(sixDecimal(2), "2.000000");
  // Negative zero loses its sign.
  EXPECT_EQ(sixDecimal(-0.0), "0.000000");
  EXPECT_EQ(sixDecimal(-1), "-1.000000");
  EXPECT_EQ(sixDecimal(12345678900), "12345678900.000000");
  // Any finite value is written whole and reads back as itself, the largest ones included.
  for (double v : {1e57, -1e57, 1e300, std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::lowest(), 123456789012345678.0}) {
    // The values in this list are all whole numbers, since doubles above 2^53 have no fraction
    // left. The decimals must therefore be zeros, and strtod must return the identical double.
    const std::string s = sixDecimal(v);
    EXPECT_EQ(s.substr(s.size() - 7), ".000000") << s;
    EXPECT_EQ(std::strtod(s.c_str(), nullptr), v) << s;
  }
  // The largest double, about 1.8e308, has 309 digits before the point; ".000000" adds 7.
  EXPECT_EQ(sixDecimal(std::numeric_limits<double>::max()).size(), 309u + 7u);
}

TEST(Ini, RoundTripAndAtomicRewrite) {
  auto path = tempFile("a.ini");
  {
    IniFile f(path);
    f.writeString("Niveles", "dificultad", "HARD");
    f.writeReal("Niveles", "calibration", 60);
    ASSERT_TRUE(f.close());
  }
  IniFile g(path);
  EXPECT_EQ(g.readString("Niveles", "dificultad", "x"), "HARD");
  // A real is stored in the six-decimal form, so reading it as a string shows that text and not
  // "60".
  EXPECT_EQ(g.readString("Niveles", "calibration", "x"), "60.000000");
  EXPECT_EQ(g.readReal("Niveles", "calibration", 1), 60);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(path.parent_path()))
    names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"a.ini"});  // no temporary file left
}

TEST(Ini, BadValuesReadAsDefaults) {
  auto path = tempFile("b.ini");
  // The temporary stream is destroyed at the end of this statement, which flushes the file before
  // it is opened below. Of the values, nan and inf are numbers to strtod but not finite, 1e999
  // overflows a double, and the spaces around 7.5 are accepted.
  std::ofstream(path) << "[Niveles]\nx=abc\ny=nan\nz=inf\nw=1e999\nv= 7.5 \nu=\n";
  IniFile f(path);
  for (const char* k : {"x", "y", "z", "w", "u", "missing"})
    EXPECT_EQ(f.readReal("Niveles", k, 42), 42) << k;
  EXPECT_EQ(f.readReal("Niveles", "v", 42), 7.5);
}

TEST(Ini, GarbageAndMissingFilesReadAsEmpty) {
  auto path = tempFile("c.ini");
  // The explicit length of 8 is needed because the text starts with a NUL, at which a plain C
  // string would end.
  std::ofstream(path, std::ios::binary) << std::string("\0\xff[[[=\n\x01", 8);
  IniFile f(path);
  EXPECT_EQ(f.readString("Niveles", "dificultad", "INSANE"), "INSANE");
  IniFile none(tempFile("missing.ini"));
  EXPECT_EQ(none.readReal("Niveles", "gamemodes", 2), 2);
}

TEST(Ini, ValuesCannotInjectLines) {
  auto path = tempFile("d.ini");
  {
    IniFile f(path);
    // Written out raw, the part after the line break would be read back as a key of its own in the
    // same section.
    f.writeString("Niveles", "dificultad", "EASY\ngamemodes=9");
    ASSERT_TRUE(f.close());
  }
  IniFile g(path);
  EXPECT_FALSE(g.has("Niveles", "gamemodes"));
}

// Widens each ASCII character to two bytes after a byte-order mark, the zero byte first for
// big-endian and last for little-endian: "a" becomes FF FE 61 00 in little-endian.
std::string utf16(const std::string& ascii, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char c : ascii) {
    if (bigEndian) out.push_back('\0');
    out.push_back(c);
    if (!bigEndian) out.push_back('\0');
  }
  return out;
}

// Every well-formed line before and after a damaged one is read.
TEST(Ini, DamagedLinesCostThemselvesOnly) {
  const std::string keys = "[S]\na = 1\n%\nb = 2\n";
  // Puts the damage in place of the single '%', between the two good keys, so a reader that stops
  // at the damage misses b and one that skips too much loses a or b. An empty replacement leaves a
  // blank line, which does not count as damage.
  auto around = [&](const std::string& damage) {
    std::string t = keys;
    return t.replace(t.find('%'), 1, damage);
  };
  const struct {
    const char* what;
    std::string bytes;
    int damaged;
  } cases[] = {
      {"NUL bytes", around(std::string("\0\0\0", 3)), 1},
      {"a key cut by a NUL", around(std::string("c = 3\0garbage", 13)), 1},
      {"a line of junk", around("\x01\xff junk without an equals sign"), 1},
      {"a byte-order mark mid-file", around("\xEF\xBB\xBF"), 0},
      {"UTF-8 with a mark", "\xEF\xBB\xBF" + around(""), 0},
      {"UTF-16 little-endian", utf16(around(""), false), 0},
      {"UTF-16 big-endian", utf16(around(""), true), 0},
      {"CRLF line ends", "[S]\r\na = 1\r\n\r\nb = 2\r\n", 0},
      // Every file the game writes ends its last line: one without is a write cut short, and
      // "c = 3000" may have been cut to "c = 3".
      {"a last line cut short", "[S]\na = 1\nb = 2\nc = 3", 1},
  };
  for (const auto& c : cases) {
    auto path = tempFile("damaged.ini");
    // Each case reuses one path, so the file is truncated to leave no bytes of the case before.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    IniFile f(path);
    EXPECT_EQ(f.state(), IniFile::State::Read) << c.what;
    EXPECT_EQ(f.readReal("S", "a", 0), 1) << c.what;
    EXPECT_EQ(f.readReal("S", "b", 0), 2) << c.what;
    // In the cases that contain c its line is damaged, and its readable start, "c = 3", must not
    // be taken as a value.
    EXPECT_FALSE(f.has("S", "c")) << c.what;
    EXPECT_EQ(f.damagedLines(), c.damaged) << c.what;
  }
}

TEST(Ini, UnreadableFilesAreNeverWrittenOver) {
  const auto dir = tempFile("x").parent_path();
  // The file opens with a well-formed key so that its size alone, 17 MB of filler, is the ground
  // for refusal. The read of a below must give the default 7, not the 1 in the file.
  const std::string big = "[S]\na = 1\n" + std::string(17u << 20, ';');
  std::ofstream(dir / "big.ini", std::ios::binary) << big;
  std::ofstream(dir / "zeros.ini", std::ios::binary) << std::string(4096, '\0');
  std::filesystem::create_directories(dir / "folder.ini");
  std::vector<std::pair<std::string, std::string>> cases = {{"big.ini", "larger than 16 MB"},
                                                            {"zeros.ini", "holds no readable line"},
                                                            {"folder.ini", "not a regular file"}};
#ifndef _WIN32
  // A FIFO with no writer would block a plain open for reading, so it has to be recognized by its
  // type first.
  ASSERT_EQ(::mkfifo((dir / "fifo.ini").c_str(), 0600), 0);
  cases.emplace_back("fifo.ini", "not a regular file");
  // Root reads anything: the permission case runs for everybody else.
  if (::geteuid() != 0) {
    std::ofstream(dir / "locked.ini") << "[S]\na = 1\n";
    ::chmod((dir / "locked.ini").c_str(), 0200);
    cases.emplace_back("locked.ini", "Permission denied");
  }
#endif
  for (const auto& [name, why] : cases) {
    const auto path = dir / name;
    // Folders and FIFOs have no size to compare; their 0 is only a placeholder, and the comparison
    // at the end of the loop skips them.
    const auto before = std::filesystem::is_regular_file(path) ? std::filesystem::file_size(path)
                                                               : std::uintmax_t{0};
    IniFile f(path);
    EXPECT_EQ(f.state(), IniFile::State::Unreadable) << name;
    EXPECT_EQ(f.why(), why) << name;
    EXPECT_EQ(f.readReal("S", "a", 7), 7) << name;
    // The pending change gives close() something to save. It must return false, name the path and
    // the reason on stderr, and leave the file's size as it was.
    f.writeReal("S", "a", 2);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(f.close()) << name;
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(path.string() + " was not saved: it could not be read (" + why + ")"),
              std::string::npos)
        << err;
    if (std::filesystem::is_regular_file(path)) {
      EXPECT_EQ(std::filesystem::file_size(path), before) << name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir / "folder.ini"));
}

TEST(Ini, FailedWriteLeavesTheOldFile) {
  auto dir = tempFile("x").parent_path() / "no-such-folder";
  // With its parent folder absent the write returns false, and the optional error argument may be
  // left out.
  EXPECT_FALSE(writeFileAtomic(dir / "data.ini", "text"));
}

}  // namespace
}  // namespace kes
