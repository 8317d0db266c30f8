// The chart recorder: what a tap records, what a save writes, and the keys that leave.
#include <filesystem>

#include "../screens/screen_fixture.hpp"
#include "charts/recorder/obj_creador_lvl.hpp"
#include "platform/ini.hpp"
#include "play/obj_ojo.hpp"
#include "state/catalogue.hpp"

namespace kes::test {
namespace {

class RecorderTest : public ScreenTest {
 protected:
  void SetUp() override {
    open("rm_valores", [this] { g().menu_song = 8; });
    enter("Creador");
  }
  obj_creador_lvl& rec() { return find<obj_creador_lvl>(); }
  std::filesystem::path file() { return dir / "8.txt"; }
  // A key that goes down and up within one frame.
  void tap(std::initializer_list<int> keys) {
    std::vector<InputEvent> ev;
    for (int k : keys) ev.push_back(keyDown(k));
    for (int k : keys) ev.push_back(keyUp(k));
    host.frame(ev);
  }
  std::string read(const std::string& key) {
    IniFile ini(file());
    return ini.readString("8.txt", key, "(missing)");
  }
  std::pair<double, double> entry(int i) {
    return {rec().Nota_.at(static_cast<std::size_t>(i)),
            rec().Alarm_.at(static_cast<std::size_t>(i))};
  }
  int markers() { return host.scene().count(obj_ojo::kKind); }
};

TEST_F(RecorderTest, StartsTheTrackOnceAndNamesItselfAfterIt) {
  EXPECT_EQ(g().name_song, "8");
  EXPECT_EQ(g().nivel, 1);
  EXPECT_TRUE(host.audio.isPlaying(8));
  EXPECT_TRUE(logged("sound-start 8 once"));
  EXPECT_EQ(host.game().targetFps(), 60);
}

TEST_F(RecorderTest, EachLaneKeyRecordsItsCodeAndTheFrameCount) {
  struct Case {
    int key, lane;
    double x;
    Color tint;
  } cases[] = {{key::A, 1, 74, kWhite},  {key::S, 2, 218, kWhite}, {key::J, 3, 360, kWhite},
               {key::K, 4, 504, kWhite}, {key::L, 5, 648, kWhite}, {key::P, 6, 360, kRed},
               {key::A, 1, 74, kWhite}};
  int frame = 0;
  for (const Case& c : cases) {
    host.frames(2);
    tap({c.key});
    frame += 3;
    const int n = rec().fpn;
    EXPECT_EQ(entry(n), std::make_pair(double(c.lane), double(frame)));
    Entity* m = host.scene().all(obj_ojo::kKind).back();
    EXPECT_EQ(m->x, c.x);
    EXPECT_EQ(m->tint, c.tint);
  }
  EXPECT_EQ(rec().fpn, 7);  // recording goes on after an end marker
}

TEST_F(RecorderTest, AKeyInTheFirstFrameHasTimeOne) {
  tap({key::J});
  EXPECT_EQ(entry(1), std::make_pair(3.0, 1.0));
}

// A key that reached the game late is written at the frame it was pressed in, never before
// the entry before it.
TEST_F(RecorderTest, ALateKeyIsWrittenAtItsOwnFrame) {
  host.frames(19);
  auto late = [&](int code, double ms) {
    InputEvent down = keyDown(code);
    down.ageMicros = static_cast<std::int64_t>(ms * 1000);
    host.frame({down, keyUp(code)});
  };
  late(key::J, 100);  // frame 20, six frames late
  EXPECT_EQ(entry(1), std::make_pair(3.0, 14.0));
  late(key::K, 250);  // frame 21, fifteen frames late: not before the J
  EXPECT_EQ(entry(2), std::make_pair(4.0, 14.0));
}

TEST_F(RecorderTest, OneEntryPerFrameTheEarlierKeyInTheOrderWins) {
  tap({key::P, key::K, key::S});
  EXPECT_EQ(rec().fpn, 1);
  EXPECT_EQ(entry(1).first, 2);
  // Holding a key records nothing more.
  host.frame({keyDown(key::A)});
  host.frames(10);
  EXPECT_EQ(rec().fpn, 2);
  EXPECT_EQ(markers(), 2);
}

TEST_F(RecorderTest, MarkersFallFromTheTopFlipped) {
  tap({key::L});
  Entity* m = host.scene().first(obj_ojo::kKind);
  EXPECT_EQ(m->y, 60);
  host.frames(3);
  EXPECT_EQ(m->y, 240);
  EXPECT_EQ(m->yscale, -1);
  bool drawn = false;
  for (const DrawCmd& c : host.game().draw().commands())
    drawn |= c.sprite == m->sprite && c.x == 648 && c.y == 240 && c.yscale == -1;
  EXPECT_TRUE(drawn);
}

TEST_F(RecorderTest, SpaceSavesBeforeTheLaneKeyOfTheSameFrameIsRecorded) {
  host.frames(4);
  tap({key::A});  // time 5
  host.frames(2);
  tap({key::Space, key::K});
  EXPECT_EQ(read("Nota_[1]"), "1.000000");
  EXPECT_EQ(read("Alarm_[1]"), "5.000000");
  EXPECT_EQ(read("Nota_[2]"), "(missing)");
  EXPECT_EQ(entry(2), std::make_pair(4.0, 1.0));  // counted from the save
  EXPECT_EQ(rec().count_alarm, 1);
}

TEST_F(RecorderTest, ASaveWithNoEntriesWritesNothingButResetsAndDropsAMarker) {
  host.frames(30);
  tap({key::Space});
  EXPECT_FALSE(std::filesystem::exists(file()));
  EXPECT_EQ(rec().count_alarm, 1);  // reset, then this frame's step
  ASSERT_EQ(markers(), 1);
  EXPECT_EQ(host.scene().first(obj_ojo::kKind)->x, 648);
  EXPECT_EQ(host.scene().first(obj_ojo::kKind)->tint, kWhite);
}

TEST_F(RecorderTest, LaterSavesRewriteEveryEntryAndOlderHigherKeysStay) {
  // An earlier, longer recording of the same track.
  {
    IniFile old(file());
    for (int i = 1; i <= 4; ++i) {
      old.writeReal("8.txt", "Nota_[" + std::to_string(i) + "]", 5);
      old.writeReal("8.txt", "Alarm_[" + std::to_string(i) + "]", 999);
    }
    old.close();
  }
  tap({key::S});
  host.log.clear();
  tap({key::Space});
  EXPECT_EQ(read("Nota_[1]"), "2.000000");
  EXPECT_EQ(read("Alarm_[1]"), "1.000000");
  host.frames(2);
  tap({key::L});  // the save's own frame counted 1, so this is 4
  tap({key::Space});
  EXPECT_EQ(read("Nota_[1]"), "2.000000");
  EXPECT_EQ(read("Nota_[2]"), "5.000000");
  EXPECT_EQ(read("Alarm_[2]"), "4.000000");
  EXPECT_EQ(read("Nota_[3]"), "5.000000");  // left by the older recording
  EXPECT_EQ(read("Alarm_[4]"), "999.000000");
}

// One write per save, so a save cut short leaves the old file or the new one, never a mix.
TEST_F(RecorderTest, ASaveWritesEveryEntryInOneWrite) {
  for (int k : {key::A, key::S, key::J}) tap({k});
  host.log.clear();
  tap({key::Space});
  int writes = 0;
  for (const auto& e : host.log.events()) writes += e == "write 8.txt";
  EXPECT_EQ(writes, 1);
  IniFile ini(file());
  EXPECT_EQ(ini.readString("8.txt", "Nota_[1]", ""), "1.000000");
  EXPECT_EQ(ini.readString("8.txt", "Nota_[3]", ""), "3.000000");
}

TEST_F(RecorderTest, DrawsTheEntryCount) {
  tap({key::A});
  tap({key::S});
  bool shown = false;
  for (const DrawCmd& c : host.game().draw().commands())
    shown |= c.kind == DrawCmd::Kind::Text && c.layer == Layer::Screen && c.text == "2" &&
             c.x == 50 && c.y == 50;
  EXPECT_TRUE(shown);
}

TEST_F(RecorderTest, EnterLeavesForTheSongScreenAndBackspaceRestartsTheGame) {
  tap({key::A});
  host.frame({keyDown(key::Enter)});
  EXPECT_EQ(host.scene().name(), "Creador");  // on release, not on press
  host.log.clear();
  host.frame({keyUp(key::Enter)});
  EXPECT_TRUE(logged("sound-stop-all"));
  EXPECT_EQ(host.scene().name(), "rm_menu");
  host.frame();  // the song screen's lookups put the level's title back
  EXPECT_EQ(g().name_song, levelRow(1)->title);
  enter("Creador");
  g().nivel = 5;
  host.frame({keyDown(key::Backspace), keyUp(key::Backspace)});
  EXPECT_EQ(host.scene().name(), "rm_valores");
  EXPECT_EQ(g().menu_song, 2);  // start-up ran again
  EXPECT_EQ(g().name_song, "No Song");
}

}  // namespace
}  // namespace kes::test
