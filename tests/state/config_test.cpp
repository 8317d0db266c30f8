// The shipped configuration (kestrune.cfg), read through the INI layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "state/config.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

// Gives each test a folder of its own. The destructor removes it through an error_code, so a
// failed clean-up does not throw.
class Config : public ::testing::Test {
 protected:
  Config() : dir(test::freshDataDir("kes-config-")) { std::filesystem::create_directories(dir); }
  ~Config() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Binary mode keeps the \r\n endings exactly as the test wrote them. A second call replaces the
  // file.
  std::string write(const std::string& text) {
    const auto path = dir / "kestrune.cfg";
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::filesystem::path dir;
};

TEST_F(Config, TheShippedFileGivesItsOwnValues) {
  const GameConfig c = loadConfig(std::string(KES_SOURCE_DIR) + "/assets/kestrune.cfg");
  EXPECT_EQ(c.webUrl, "https://www.example.com/");
  EXPECT_EQ(c.adAppId, "example-app-id");
}

TEST_F(Config, KeysAreTrimmedCommentsUnknownKeysAndBadLinesIgnoredMissingKeysKeepDefaults) {
  // Only the first equals sign splits a line, so the one inside the web address stays in the
  // value, while the outer spaces and the \r go.
  const GameConfig c =
      loadConfig(write("# a comment\r\n"
                       "  web_url   =   https://web.test/a = b  \r\n"
                       "; another comment\n"
                       "no equals sign on this line\n"
                       "colour = red\n"
                       "ad_unit_id =\n"
                       "social_url=https://social.test\n"));
  EXPECT_EQ(c.webUrl, "https://web.test/a = b");
  EXPECT_EQ(c.socialUrl, "https://social.test");
  // A key present with nothing after it gives an empty value; only an absent key, like the video
  // one below, keeps its default.
  EXPECT_EQ(c.adUnitId, "");
  EXPECT_EQ(c.videoUrl, GameConfig{}.videoUrl);
}

TEST_F(Config, AMissingFileOrAFolderGivesTheDefaults) {
  const GameConfig defaults;
  // The second path exists but is a folder, so it cannot be read as a file.
  for (const std::filesystem::path& p : {dir / "none.cfg", dir}) {
    const GameConfig c = loadConfig(p.string());
    EXPECT_EQ(c.webUrl, defaults.webUrl) << p;
    EXPECT_EQ(c.storeMakerUrl, defaults.storeMakerUrl) << p;
  }
}

}  // namespace
}  // namespace kes
