// Folders whose names have letters outside ASCII (a Windows user called "Zoë", a game unpacked
// into "Spiele für Zoë"): everything the game reads or writes there must arrive. These run
// under wine in the Windows cross build too, where a narrow file name goes through the code page.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "assets/music/wav.hpp"
#include "assets/sounds.hpp"
#include "game/host.hpp"
#include "platform/ini.hpp"
#include "platform/utf8_path.hpp"
#include "state/config.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

// UTF-8 spelled out byte by byte, so the compiler's source character set plays no part.
const std::vector<std::string> kNames = {
    "Zo\xC3\xAB \xC3\x91"
    "and\xC3\xBA",  // Latin-1 letters: Zoë Ñandú
    "\xC5\xBD"
    "ofie \xC4\x8C"
    "apek",                      // beyond Latin-1: Žofie Čapek
    "\xE6\x97\xA5\xE6\x9C\xAC",  // CJK: 日本
    "\xF0\x9F\x8E\xB5 track",    // outside the BMP (a surrogate pair in UTF-16)
};

std::filesystem::path folderNamed(const std::string& utf8) {
  const auto dir = test::freshDataDir("kes-paths-") / pathFromUtf8(utf8);
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(Utf8Paths, NamesSurviveTheRoundTripAndReachTheFileSystemAsWritten) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    const std::filesystem::path p = pathFromUtf8(name);
    EXPECT_EQ(pathToUtf8(p), name);
    const auto dir = folderNamed(name);
    std::ofstream(dir / "x.txt") << "x";
    // The folder as the file system lists it carries the same letters back.
    std::vector<std::string> listed;
    for (const auto& e : std::filesystem::directory_iterator(dir.parent_path()))
      listed.push_back(pathToUtf8(e.path().filename()));
    EXPECT_EQ(listed, std::vector<std::string>{name});
    EXPECT_TRUE(std::filesystem::is_regular_file(pathFromUtf8(pathToUtf8(dir / "x.txt"))));
  }
}

TEST(Utf8Paths, ConfigurationIsReadFromSuchAFolder) {
  const auto dir = folderNamed(kNames[0]);
  std::ofstream(dir / "kestrune.cfg") << "web_url = https://www.example.com/z\n";
  const GameConfig c = loadConfig(pathToUtf8(dir / "kestrune.cfg"));
  EXPECT_EQ(c.webUrl, "https://www.example.com/z");
}

TEST(Utf8Paths, SoundsAreWrittenReadAndReplacedFromSuchAFolder) {
  const auto dir = folderNamed(kNames[3]);
  Pcm pcm;
  for (int i = 0; i < 4410; ++i) pcm.samples.push_back(static_cast<std::int16_t>(i * 7 % 2000));
  const std::string file = pathToUtf8(dir / (soundName(0) + ".wav"));
  ASSERT_TRUE(writeWav(file, pcm));
  std::string error;
  const auto back = readWav(file, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->samples, pcm.samples);
  EXPECT_NEAR(wavSeconds(file).value_or(-1), 0.1, 1e-9);
  // The same file as the replacement of sound 0 in an asset folder of that name.
  setAssetDir(pathToUtf8(dir));
  const auto replaced = renderSound(0);
  setAssetDir("");
  ASSERT_TRUE(replaced);
  EXPECT_EQ(replaced->samples, pcm.samples);
}

// Start-up in a data folder of such a name writes the whole settings file there, and a save
// over it (a setting changed later) replaces it in place.
TEST(Utf8Paths, SettingsAreWrittenAndReplacedInSuchAFolder) {
  for (const std::string& name : kNames) {
    SCOPED_TRACE(name);
    const auto dir = folderNamed(name);
    {
      HeadlessHost host(dir);
      host.start();
      host.frames(2);
    }
    const auto file = dir / "data.ini";
    {
      IniFile ini(file);
      EXPECT_EQ(ini.keys("Niveles").size(), 36u);
      ini.writeString("Niveles", "dificultad", "EASY");
      ASSERT_TRUE(ini.close());
    }
    IniFile again(file);
    EXPECT_EQ(again.readString("Niveles", "dificultad", ""), "EASY");
    EXPECT_EQ(again.keys("Niveles").size(), 36u);
  }
}

}  // namespace
}  // namespace kes
