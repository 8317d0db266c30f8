// The player's own songs in the game: the third album, their levels on their charts' lanes,
// completion at the end of their audio, the records and recordings kept in the library.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

#include "assets/sprites.hpp"
#include "game/host.hpp"
#include "game/launch.hpp"
#include "game/user_library.hpp"
#include "platform/png.hpp"
#include "platform/scene.hpp"
#include "play/autoplay.hpp"
#include "play/obj_nota.hpp"
#include "play/obj_prueba_lvl.hpp"
#include "play/rules.hpp"
#include "screens/obj_button.hpp"
#include "screens/obj_flecha.hpp"
#include "screens/obj_portadas.hpp"
#include "state/catalogue.hpp"
#include "state/user_songs.hpp"
#include "tests/game/song_fixture.hpp"

namespace kes::test {
namespace {

std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class MySongs : public ::testing::Test {
 protected:
  MySongs() : dir(freshDataDir("kes-mysongs-")) {}
  ~MySongs() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // The first awake entity of a kind whose field has the value (any, without a field).
  template <EntityKind T>
  static T* find(HeadlessHost& h, const char* field = nullptr, double value = 0) {
    for (Entity* e : h.scene().all(T::kKind))
      if (!field || e->field(field) == value) return static_cast<T*>(e);
    return nullptr;
  }
  static void click(HeadlessHost& h, const Entity* e) {
    ASSERT_NE(e, nullptr);
    const Point p = h.scene().view.roomToScreen(e->x, e->y);
    h.frame({pointerDown(p.x, p.y), pointerUp(p.x, p.y)});
  }
  static bool shows(HeadlessHost& h, const std::string& text) {
    h.frame();
    for (const std::string& t : h.game().draw().screenTexts())
      if (t == text) return true;
    return false;
  }
  // Opens a user song's level straight away, as its cover would.
  static void playSong(HeadlessHost& h, const std::string& dificultad, int cancion = 1) {
    h.start([&] {
      Globals& g = h.g();
      g.dificultad = dificultad;
      g.Albun = kMySongsAlbum;
      g.cancion = cancion;
      Canciones(g);
      Colores(g);
    });
    h.game().gotoScene("Niveles");
    h.frame();
  }

  std::filesystem::path dir;
};

TEST_F(MySongs, TheThirdAlbumIsThereOnlyWhileTheLibraryHoldsASong) {
  const std::filesystem::path empty = freshDataDir("kes-mysongs-empty-");
  std::string emptyIni;
  {
    HeadlessHost h(empty, 3);
    h.start();
    EXPECT_EQ(h.g().Albun_Maximo, 2);
    EXPECT_TRUE(h.g().userSongs.empty());
    // The next arrow from the second album comes back to the first.
    h.game().gotoScene("rm_Albunes");
    h.frames(21);
    h.g().Albun = 2;
    click(h, find<obj_flecha>(h, "frame", 1));
    h.frames(65);
    EXPECT_EQ(h.g().Albun, 1);
    EXPECT_FALSE(std::filesystem::exists(empty / "songs"));
    emptyIni = fileText(empty / "data.ini");
  }
  std::filesystem::remove_all(empty);

  const AddedSong song = addSong(dir, "First Light", 440, 2, {{{{60, 1}}, {}, {}}});
  HeadlessHost h(dir, 3);
  h.start();
  EXPECT_EQ(h.g().Albun_Maximo, kMySongsAlbum);
  // The settings file is the same as without a song: records of user songs are not in it.
  EXPECT_EQ(fileText(dir / "data.ini"), emptyIni);
  std::istringstream keys(emptyIni);
  int lines = 0;
  for (std::string line; std::getline(keys, line);) lines += line.find('=') != std::string::npos;
  EXPECT_EQ(lines, 36);

  h.game().gotoScene("rm_Albunes");
  h.frames(21);
  h.g().Albun = 2;
  click(h, find<obj_flecha>(h, "frame", 1));
  h.frames(65);
  EXPECT_EQ(h.g().Albun, kMySongsAlbum);
  EXPECT_TRUE(shows(h, kMySongsTitle));
  click(h, find<obj_portadas_2>(h));
  h.frames(25);
  ASSERT_EQ(h.scene().name(), "rm_menu");
  EXPECT_TRUE(shows(h, song.title));
  EXPECT_EQ(h.g().menu_song, h.g().userSongs.at(0).track);
}

struct LaneCase {
  std::vector<int> lanesUsed;
  const char* dificultad;
  std::vector<double> laneX;  // room x of lanes 1, 2, ... from the player's left
};

// "lanes 1 2 3 on INSANE", so a case has a name that stays the same from build to build.
void PrintTo(const LaneCase& c, std::ostream* os) {
  *os << "lanes";
  for (int lane : c.lanesUsed) *os << ' ' << lane;
  *os << " on " << c.dificultad;
}

class SongLanes : public MySongs, public ::testing::WithParamInterface<LaneCase> {};

TEST_P(SongLanes, NotesKeepTheirChartLanesOnAPlayfieldOfTheChartsLaneCount) {
  const LaneCase& c = GetParam();
  Entries chart;
  long long tick = 60;
  for (int lane : c.lanesUsed) chart.emplace_back(tick += 12, lane);
  // A chord: both outer lanes at once.
  chart.emplace_back(400, c.lanesUsed.front());
  chart.emplace_back(400, c.lanesUsed.back());
  const int d = *difficultyIndex(c.dificultad);
  std::array<Entries, 3> charts;
  charts[static_cast<std::size_t>(d)] = chart;
  addSong(dir, "Lanes", 523, 10, charts);

  HeadlessHost h(dir, 5);
  playSong(h, c.dificultad);
  h.frames(30);
  const auto lanes = static_cast<int>(c.laneX.size());
  EXPECT_EQ(h.g().songLanes, lanes);
  std::multiset<std::pair<double, double>> laid, expected;
  h.scene().wake(obj_nota::kKind);  // notes far from the line lie parked
  h.scene().forEach<obj_nota>([&](const obj_nota& n) { laid.insert({n.y, n.x}); });
  for (const auto& [t, lane] : chart)
    expected.insert({static_cast<double>(t) * 20 + obj_nota::kTrackOffset,
                     c.laneX[static_cast<std::size_t>(lane - 1)]});
  EXPECT_EQ(laid, expected);
  // The keys are the playfield's, the life changes the difficulty's.
  const DifficultyRules& rules = rulesFor(h.g());
  EXPECT_EQ(static_cast<int>(rules.keyShots.size()), lanes);
  EXPECT_EQ(rules.lifePerMiss, rulesFor(std::string(c.dificultad)).lifePerMiss);
}

INSTANTIATE_TEST_SUITE_P(Charts, SongLanes,
                         ::testing::Values(LaneCase{{1, 2, 3}, "INSANE", {600, 360, 120}},
                                           LaneCase{{1, 2, 3, 4}, "EASY", {630, 450, 270, 90}},
                                           LaneCase{{4, 1, 3, 2}, "HARD", {630, 450, 270, 90}},
                                           LaneCase{
                                               {1, 2, 3, 4, 5}, "EASY", {648, 504, 360, 218, 74}},
                                           LaneCase{{2, 5}, "HARD", {648, 504, 360, 218, 74}}));

// What `--song ID` starts on every front end: that song's level among several, or its recorder
// when the recorder's switch is set too.
TEST_F(MySongs, TheLaunchStartsTheChosenSongsLevelOrItsRecorder) {
  addSong(dir, "First", 440, 3);
  const AddedSong second = addSong(dir, "Second", 550, 3);
  for (const bool recorder : {false, true}) {
    SCOPED_TRACE(recorder ? "recorder" : "level");
    LaunchSettings s;
    ASSERT_EQ(addSetting(s, "dificultad=HARD"), "");
    if (recorder) {
      ASSERT_EQ(addSetting(s, "creador=1"), "");
    }
    s.songId = second.id;
    HeadlessHost h(dir, 4);
    ASSERT_EQ(launchGame(h.game(), s), "");
    const Globals& g = h.g();
    EXPECT_EQ(g.name_song, second.title);  // the recorder goes on to name its file here
    h.frame();
    EXPECT_EQ(h.scene().name(), recorder ? "Creador" : "Niveles");
    ASSERT_NE(currentUserSong(g), nullptr);
    EXPECT_EQ(currentUserSong(g)->id, second.id);
    EXPECT_EQ(g.Albun, kMySongsAlbum);
    EXPECT_EQ(g.dificultad, "HARD");
  }
}

TEST_F(MySongs, ALevelCompletesWhenItsAudioEnds) {
  addSong(dir, "Short", 660, 3, {{{}, {}, {{120, 3}}}});
  HeadlessHost h(dir, 5);
  playSong(h, "INSANE");
  const int track = h.g().userSongs.at(0).track;
  // The track starts 150 ticks in (2.5 s) and lasts 3 s: done 5.5 s in, at 900 frames a second.
  int completedAt = 0;
  for (int f = 2; f <= 6000 && completedAt == 0; ++f) {
    h.frame();
    if (f == 3000) {
      const auto playing = h.audio.playingIndices();
      EXPECT_NE(std::find(playing.begin(), playing.end(), track), playing.end());
    }
    if (levelCompleted(h.scene())) completedAt = f;
  }
  EXPECT_NEAR(completedAt, 4950, 20);
}

TEST_F(MySongs, FromAddingASongToItsRecordKeptOverARestart) {
  const AddedSong song =
      addSong(dir, "Road", 330, 4, {{{}, {{30, 1}, {60, 2}, {90, 3}, {90, 1}, {120, 2}}, {}}});
  double score = 0;
  std::string ini;
  {
    HeadlessHost h(dir, 9);
    h.start([&] { h.g().dificultad = "INSANE"; });
    h.game().gotoScene("rm_Albunes");
    h.frames(21);
    h.g().Albun = kMySongsAlbum;
    click(h, find<obj_portadas_2>(h));
    h.frames(25);
    ASSERT_EQ(h.scene().name(), "rm_menu");
    // INSANE has no chart: the screen says so and the cover does not start it.
    EXPECT_TRUE(shows(h, "No INSANE chart"));
    click(h, find<obj_portadas>(h));
    h.frames(40);
    EXPECT_EQ(h.scene().name(), "rm_menu");
    // INSANE -> EASY -> HARD.
    for (int i = 0; i < 2; ++i) {
      click(h, find<obj_button>(h, "buton", obj_button::kDifficulty));
      h.frames(2);
    }
    ASSERT_EQ(h.g().dificultad, "HARD");
    EXPECT_TRUE(shows(h, "Record: 0"));
    ini = fileText(dir / "data.ini");
    click(h, find<obj_portadas>(h));
    h.frames(25);
    ASSERT_EQ(h.scene().name(), "Niveles");
    Autoplay bot;
    for (int f = 0; f < 9000 && h.scene().name() == "Niveles"; ++f)
      h.frame(bot.frameInput(h.game()));
    ASSERT_EQ(h.scene().name(), "rm_menu");
    score = h.g().puntaje;
    EXPECT_EQ(score, 5 * 1500);
    // The record went to the song's own records, not into data.ini.
    EXPECT_EQ(fileText(dir / "data.ini"), ini);
  }
  EXPECT_EQ(SongLibrary(dir, nullptr).record(song.id, 1), score);
  HeadlessHost h(dir, 9);
  h.start();
  EXPECT_EQ(h.g().userSongs.at(0).records[1], score);
  h.g().Albun = kMySongsAlbum;
  h.g().dificultad = "HARD";
  h.game().gotoScene("rm_menu");
  h.frames(2);
  EXPECT_TRUE(shows(h, "Record: " + std::to_string(static_cast<int>(score))));
}

TEST_F(MySongs, TheRecorderSavesIntoTheSongsOwnChart) {
  const AddedSong song = addSong(dir, "Blank", 392, 6);
  HeadlessHost h(dir, 2);
  h.start([&] {
    Globals& g = h.g();
    g.dificultad = "EASY";
    g.Albun = kMySongsAlbum;
    Canciones(g);
  });
  EXPECT_EQ(h.g().userSongs.at(0).lanes[0], 0);
  h.game().gotoScene("Creador");
  h.frame();
  ASSERT_EQ(h.scene().name(), "Creador");
  const std::vector<std::pair<int, int>> taps{{30, key::A}, {60, key::J}, {90, key::S}};
  int frame = 1;
  for (const auto& [at, k] : taps) {
    h.frames(at - frame - 1);
    h.frame({keyDown(k)});
    h.frame({keyUp(k)});
    frame = at + 1;
  }
  h.frame({keyDown(key::Space)});
  const std::vector<SongNote> notes = SongLibrary(dir, nullptr).notes(song.id, 0);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_EQ(notes[0].lane, 1);
  EXPECT_EQ(notes[1].lane, 3);
  EXPECT_EQ(notes[2].lane, 2);
  EXPECT_NEAR(notes[1].seconds - notes[0].seconds, 0.5, 1e-6);
  // The song screen sees the new chart at once.
  EXPECT_EQ(h.g().userSongs.at(0).lanes[0], 3);
  EXPECT_FALSE(std::filesystem::exists(dir / (std::to_string(h.g().menu_song) + ".txt")));
}

TEST_F(MySongs, FilesDroppedOnTheWindowAreAddedBesideTheGameAndTold) {
  const std::filesystem::path src = freshDataDir("kes-mysongs-drop-");
  std::filesystem::create_directories(src / "folder");
  ASSERT_TRUE(writeWav((src / "Dropped.wav").string(), tone(700, 2)));
  std::ofstream(src / "notes.txt") << "not a chart";
  std::ofstream(src / "junk.wav") << "RIFF, but nothing more";

  // Loose files together are one song's files; a folder among them leaves each to itself.
  const auto together = dropInputs({src / "Dropped.wav", src / "notes.txt"});
  ASSERT_EQ(together.size(), 1u);
  ASSERT_EQ(together[0].files.size(), 2u);
  EXPECT_EQ(together[0].files[0].name, "Dropped.wav");
  EXPECT_EQ(together[0].files[1].bytes, "not a chart");
  const auto apart = dropInputs({src / "Dropped.wav", src / "folder"});
  ASSERT_EQ(apart.size(), 2u);
  EXPECT_EQ(apart[1].path, src / "folder");

  UserLibrary library(dir, makeSndfileDecoder());
  std::vector<std::string> told;
  {
    SongAdder adder(library, [&told](std::string line) { told.push_back(std::move(line)); });
    adder.add({(src / "junk.wav").string()});
    adder.wait();
    EXPECT_FALSE(library.changed());
    adder.add({(src / "Dropped.wav").string()});
    adder.wait();
  }
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].rfind("Not added: ", 0), 0u) << told[0];
  EXPECT_NE(told[0].find("junk.wav"), std::string::npos) << told[0];
  EXPECT_EQ(told[1], "Added: Dropped (no charts yet)");
  EXPECT_TRUE(library.changed());
  EXPECT_FALSE(library.changed());
  const auto rows = library.rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].title, "Dropped");
  EXPECT_NEAR(library.trackSeconds(rows[0].track), 2, 1e-3);
  std::filesystem::remove_all(src);
}

// The song screen shows a song's PNG cover, its middle square fitted to the covers' size; a
// cover it cannot read leaves the game to draw one.
TEST_F(MySongs, ASongsCoverPictureIsShownAndAnUnreadableOneIsDrawnInstead) {
  // 480 x 240: red on the left half, blue on the right; its middle square is half of each.
  Image wide{480, 240, {}};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 480; ++x) {
      const std::uint8_t r = x < 240 ? 255 : 0;
      wide.rgba.insert(wide.rgba.end(), {r, 0, static_cast<std::uint8_t>(255 - r), 255});
    }
  const std::vector<std::uint8_t> png = encodePng(wide);
  auto wav = [](double hz) {
    const std::filesystem::path p = freshDataDir("kes-mysongs-wav-");
    EXPECT_TRUE(writeWav(p.string(), tone(hz, 2)));
    std::string bytes = fileText(p);
    std::filesystem::remove(p);
    return bytes;
  };
  SongLibrary lib(dir, makeSndfileDecoder());
  for (const auto& [name, cover, bytes] :
       {std::tuple{"Pictured", "cover.png", std::string(png.begin(), png.end())},
        std::tuple{"Unpictured", "cover.jpg", std::string("\xff\xd8 not really a picture")}}) {
    const auto added = lib.add({SongInput::fromFiles(
        {{std::string(name) + ".wav", wav(name[0] == 'P' ? 300 : 310)},
         {"song.sm", std::string("#TITLE:") + name + ";#MUSIC:" + name +
                         ".wav;#OFFSET:0;#BPMS:0=120;#NOTES:dance-single::Easy:1:0:1000\n"
                         "0000\n0000\n0000\n;"},
         {cover, bytes}})});
    ASSERT_EQ(added.size(), 1u);
    ASSERT_TRUE(added[0].song) << added[0].error;
    EXPECT_FALSE(added[0].song->cover.empty()) << name;
  }

  HeadlessHost h(dir, 4);
  h.start();
  ASSERT_EQ(h.g().userSongs.size(), 2u);
  for (int cancion = 1; cancion <= 2; ++cancion) {
    const UserSongRow& row = h.g().userSongs[static_cast<std::size_t>(cancion - 1)];
    h.g().Albun = kMySongsAlbum;
    h.g().cancion = cancion;
    h.game().gotoScene("rm_menu");
    h.frames(2);
    const bool pictured = row.title == "Pictured";
    EXPECT_EQ(row.cover != nullptr, pictured) << row.title;
    bool sprite = false, drawn = false;
    for (const DrawCmd& c : h.game().draw().commands()) {
      sprite |= c.kind == DrawCmd::Kind::Sprite && row.cover && c.sprite == row.cover;
      drawn |= c.kind == DrawCmd::Kind::Rect && c.color == row.colour && c.outline;
    }
    EXPECT_EQ(sprite, pictured) << row.title;
    EXPECT_EQ(drawn, !pictured) << row.title;
    if (!pictured) continue;
    const std::optional<Image> shown = h.songs.coverImage(*row.cover);
    ASSERT_TRUE(shown);
    ASSERT_EQ(shown->width, UserLibrary::kCoverSide);
    ASSERT_EQ(shown->height, UserLibrary::kCoverSide);
    auto pixel = [&](int x, int y) {
      const auto at = (static_cast<std::size_t>(y) * UserLibrary::kCoverSide + x) * 4;
      return std::array<int, 3>{shown->rgba[at], shown->rgba[at + 1], shown->rgba[at + 2]};
    };
    EXPECT_EQ(pixel(0, 0), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(119, 200), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixel(120, 10), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(pixel(239, 239), (std::array<int, 3>{0, 0, 255}));
    // What a front end's renderer paints: the cover from the library, the game's art for any
    // other sprite and for every sprite while there is no library yet.
    const SpriteSource art = [](const SpriteInfo&) { return Image{1, 1, {7, 7, 7, 255}}; };
    const SpriteFrameSource artFrames = [](const SpriteInfo&, int frame) {
      return Image{1, 1, {static_cast<std::uint8_t>(frame), 0, 0, 255}};
    };
    const UserLibrary* library = &h.songs;
    const LibraryOf songs = [&library] { return library; };
    const SpriteSource paint = withSongCovers(songs, art);
    const SpriteFrameSource paintFrame = withSongCoverFrames(songs, artFrames);
    EXPECT_EQ(paint(*row.cover).width, UserLibrary::kCoverSide);
    EXPECT_EQ(paintFrame(*row.cover, 3).width, UserLibrary::kCoverSide);
    EXPECT_EQ(paint(spr::logo).rgba, (std::vector<std::uint8_t>{7, 7, 7, 255}));
    EXPECT_EQ(paintFrame(spr::logo, 3).rgba, (std::vector<std::uint8_t>{3, 0, 0, 255}));
    library = nullptr;
    EXPECT_EQ(paint(*row.cover).width, 1);
    EXPECT_EQ(paintFrame(*row.cover, 2).rgba, (std::vector<std::uint8_t>{2, 0, 0, 255}));
  }
}

}  // namespace
}  // namespace kes::test
