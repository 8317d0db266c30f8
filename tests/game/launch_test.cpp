// The one start-up routine of every front end: which `--set` values are taken and why others are
// refused, and what the game holds once it has started with them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/host.hpp"
#include "game/launch.hpp"
#include "platform/options.hpp"
#include "state/scene_names.hpp"
#include "tests/support/data_dir.hpp"

namespace kes::test {
namespace {

class Launch : public ::testing::Test {
 protected:
  Launch() : dir(freshDataDir("kes-launch-")) {}
  ~Launch() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::filesystem::path dir;
};

TEST(LaunchSettings, EachSetIsCheckedAsItIsAddedAndARefusalNamesTheKey) {
  const struct {
    const char* spec;
    const char* refusal;  // empty: taken
  } cases[] = {
      {"nivel=3", ""},
      {"name_song=a=b", ""},  // the value keeps every '=' after the first
      {"name_song=", ""},     // an empty text is a text
      {"colorxd=1,2,3", ""},
      {"pianorecord3[1]=42", ""},
      {"nivel=abc", "nivel takes a whole number"},
      {"nivel=2.5", "nivel takes a whole number"},
      {"vida=x", "vida takes a number"},
      {"colorxd=1,2", "colorxd takes R,G,B"},
      {"nosuchvalue=1", "unknown shared value \"nosuchvalue\""},
      {"pianorecord3[99]=1", "pianorecord3[99]"},
      {"nivel", "takes NAME=VALUE, not \"nivel\""},
      {"=3", "takes NAME=VALUE, not \"=3\""},
      {"", "takes NAME=VALUE"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.spec);
    LaunchSettings s;
    const std::string refusal = addSetting(s, c.spec);
    if (*c.refusal == 0) {
      EXPECT_EQ(refusal, "");
      ASSERT_EQ(s.sets.size(), 1u);
      const std::string spec = c.spec;
      EXPECT_EQ(s.sets[0].first + "=" + s.sets[0].second, spec);
    } else {
      EXPECT_NE(refusal.find(c.refusal), std::string::npos) << refusal;
      EXPECT_TRUE(s.sets.empty());  // nothing of a refused value reaches the game
    }
  }
}

// A level or album set by hand brings along what choosing it on the menus would, and a value
// named as well wins over what the level brings, whichever comes first.
TEST_F(Launch, ALevelOrAlbumSetBringsItsTitleTrackAndColourAndNamedValuesWin) {
  const struct {
    std::vector<const char*> specs;
    int nivel;
    const char* nameSong;
    int menuSong;
    Color colour;
    const char* album;
  } cases[] = {
      {{}, 1, "No Song", 2, kRed, "No Album"},
      {{"nivel=3"}, 3, "I Got Not Time", 11, {189, 85, 234}, "No Album"},
      {{"nivel=3", "name_song=Mine"}, 3, "Mine", 11, {189, 85, 234}, "No Album"},
      {{"name_song=Mine", "nivel=3", "colorxd=1,2,3"}, 3, "Mine", 11, {1, 2, 3}, "No Album"},
      {{"nivel=3", "menu_song=4"}, 3, "I Got Not Time", 4, {189, 85, 234}, "No Album"},
      {{"Albun=2"}, 1, "No Song", 2, kRed, "Download Gritharrow"},
      {{"nivel=10", "Albun=2"}, 10, "Freedom Dive", 9, {43, 233, 131}, "Download Gritharrow"},
      // A level beyond the table brings nothing along.
      {{"nivel=12"}, 12, "No Song", 2, kRed, "No Album"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.specs.empty() ? std::string("nothing") : c.specs[0]);
    LaunchSettings s;
    for (const char* spec : c.specs) ASSERT_EQ(addSetting(s, spec), "");
    HeadlessHost h(dir / std::to_string(n++));
    EXPECT_EQ(launchGame(h.game(), s), "");
    h.frame();
    const Globals& g = h.g();
    EXPECT_EQ(g.nivel, c.nivel);
    EXPECT_EQ(g.name_song, c.nameSong);
    EXPECT_EQ(g.menu_song, c.menuSong);
    EXPECT_EQ(g.colorxd, c.colour);
    EXPECT_EQ(g.Albun_Name, c.album);
    EXPECT_EQ(h.scene().name(), scenes::kSplash);
  }
}

TEST_F(Launch, AnUnknownSongIsRefusedAndTheGameStaysOnItsMenus) {
  LaunchSettings s;
  ASSERT_EQ(addSetting(s, "nivel=2"), "");
  s.songId = "0123456789ab";
  HeadlessHost h(dir);
  EXPECT_EQ(launchGame(h.game(), s), "no such song in the library");
  h.frame();
  EXPECT_EQ(h.scene().name(), scenes::kSplash);
  EXPECT_EQ(h.g().nivel, 2);  // the values were set all the same
  EXPECT_EQ(h.g().name_song, "Spider Dance");
}

// The options as every front end follows them: the offset reaches the heard-music lock and the
// volume the gain, at once and at every change.
TEST_F(Launch, OptionsReachTheMusicLockAndTheGainAtOnceAndOnEveryChange) {
  std::filesystem::create_directories(dir);
  Options stored;
  stored.audioOffsetMs = 120;
  stored.volume = 50;
  ASSERT_TRUE(writeOptions(dir / kOptionsFile, stored));
  OptionsStore options(dir / kOptionsFile);
  AudioSync sync;
  std::vector<float> gains;
  followOptions(options, sync, [&gains](float g) { gains.push_back(g); });
  EXPECT_DOUBLE_EQ(sync.offsetSeconds(), 0.12);
  ASSERT_EQ(gains.size(), 1u);
  EXPECT_FLOAT_EQ(gains[0], 0.25f);
  options.change([](Options& o) {
    o.audioOffsetMs = -40;
    o.volume = 0;
  });
  EXPECT_DOUBLE_EQ(sync.offsetSeconds(), -0.04);
  ASSERT_EQ(gains.size(), 2u);
  EXPECT_FLOAT_EQ(gains[1], 0.0f);
  // Where nothing is heard there is no gain to set; the lock still follows.
  AudioSync quiet;
  followOptions(options, quiet);
  EXPECT_DOUBLE_EQ(quiet.offsetSeconds(), -0.04);
}

}  // namespace
}  // namespace kes::test
