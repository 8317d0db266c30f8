#include <gtest/gtest.h>

#include <fstream>

#include "platform/ini.hpp"

namespace kes {
namespace {

std::filesystem::path tempFile(const std::string& name) {
  auto dir = std::filesystem::temp_directory_path() /
             ("kes-ini-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::create_directories(dir);
  return dir / name;
}

TEST(Ini, SixDecimalForm) {
  EXPECT_EQ(sixDecimal(60), "60.000000");
  EXPECT_EQ(sixDecimal(2), "2.000000");
  EXPECT_EQ(sixDecimal(-0.0), "0.000000");
  EXPECT_EQ(sixDecimal(-1), "-1.000000");
  EXPECT_EQ(sixDecimal(12345678900), "12345678900.000000");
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
  EXPECT_EQ(g.readString("Niveles", "calibration", "x"), "60.000000");
  EXPECT_EQ(g.readReal("Niveles", "calibration", 1), 60);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp"));
}

TEST(Ini, BadValuesReadAsDefaults) {
  auto path = tempFile("b.ini");
  std::ofstream(path) << "[Niveles]\nx=abc\ny=nan\nz=inf\nw=1e999\nv= 7.5 \nu=\n";
  IniFile f(path);
  for (const char* k : {"x", "y", "z", "w", "u", "missing"})
    EXPECT_EQ(f.readReal("Niveles", k, 42), 42) << k;
  EXPECT_EQ(f.readReal("Niveles", "v", 42), 7.5);
}

TEST(Ini, GarbageAndMissingFilesReadAsEmpty) {
  auto path = tempFile("c.ini");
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
    f.writeString("Niveles", "dificultad", "EASY\ngamemodes=9");
    ASSERT_TRUE(f.close());
  }
  IniFile g(path);
  EXPECT_FALSE(g.has("Niveles", "gamemodes"));
}

TEST(Ini, FailedWriteLeavesTheOldFile) {
  auto dir = tempFile("x").parent_path() / "no-such-folder";
  EXPECT_FALSE(writeFileAtomic(dir / "data.ini", "text"));
}

}  // namespace
}  // namespace kes
