// Song folders: which chart file is read, song.ini, audio with its stems, the cover; the
// notes.chart text; and Debian's five-fret songs where they are installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "songs/formats/formats.hpp"

namespace kes {
namespace {

using Files = std::map<std::string, std::string>;

// Reads song folders and checks the format, titles, audio, cover and charts that come out. Most
// tests describe a folder as a map from file name to contents, and this helper hands
// readSongFolder the names plus a callback that looks up the bytes, giving nullopt for an unknown
// name. Being a std::map, it passes the names sorted, whatever order a test lists them in. The
// last test runs the same reader on installed songs from disk and is skipped where there are none.
std::optional<ImportedSong> readFolder(const Files& files, std::string& error) {
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files) names.push_back(name);
  return readSongFolder(
      names,
      [&](const std::string& name) -> std::optional<std::string> {
        const auto it = files.find(name);
        return it == files.end() ? std::nullopt : std::optional<std::string>(it->second);
      },
      error);
}

// Times are in ticks, 192 to a beat, and B gives the tempo in thousandths of a beat per minute.
// The tempo halves at tick 768, so notes on both sides of it show whether time is summed piece by
// piece. The S line is not a note and must add none.
const char* kChart = R"([Song]
{
  Name = "Kettle Drum Parade"
  Artist = "Oskar Lind"
  Offset = 0.5
  Resolution = 192
  MusicStream = "song.ogg"
}
[SyncTrack]
{
  0 = TS 4
  0 = B 120000
  768 = B 60000
}
[ExpertSingle]
{
  0 = N 0 0
  0 = N 4 0
  192 = N 5 0
  192 = N 2 96
  768 = N 1 0
  960 = N 3 0
  960 = S 2 100
}
[EasySingle]
{
  0 = N 7 0
  384 = N 1 0
}
)";

TEST(SongFolder, FiveFretChartTextWithSongIniStemsAndCover) {
  const Files files = {
      {"notes.chart", kChart},
      {"song.ini", "[song]\nname = Parade of Kettles\nartist = O. Lind\ndelay = 100\n"},
      {"Song.ogg", "audio"},
      {"rhythm.ogg", "audio"},
      {"guitar.ogg", "audio"},
      {"label.png", "image"},
      {"readme.txt", "not a chart"}};
  std::string error;
  const auto song = readFolder(files, error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->format, "chart");
  EXPECT_EQ(song->title, "Parade of Kettles");  // song.ini before the chart's own
  EXPECT_EQ(song->artist, "O. Lind");
  // MusicStream says "song.ogg" while the folder has "Song.ogg", so the match ignores letter case.
  // The main track comes first and the stems follow.
  EXPECT_EQ(song->audio, (std::vector<std::string>{"Song.ogg", "guitar.ogg", "rhythm.ogg"}));
  EXPECT_EQ(song->cover, "label.png");
  // Easy comes out first although the text puts ExpertSingle before it.
  ASSERT_EQ(song->charts.size(), 2u);
  // Offset 0.5 s and song.ini's delay of 100 ms; 120 BPM (192 ticks a beat) until tick 768,
  // then 60; fret 5 is a modifier and fret 7 an open note, neither a lane.
  const std::vector<std::pair<double, int>> expert = {
      {0.6, 0}, {0.6, 4}, {1.1, 2}, {2.6, 1}, {3.6, 3}};
  EXPECT_EQ(song->charts[0].name, "Easy");
  ASSERT_EQ(song->charts[0].notes.size(), 1u);
  // Tick 384 is two beats at 120 BPM, 1.0 s, plus the 0.6 s of offset and delay. The open note at
  // tick 0 is dropped, which leaves this one alone.
  EXPECT_NEAR(song->charts[0].notes[0].seconds, 1.6, 1e-9);
  const auto& notes = song->charts[1].notes;
  EXPECT_EQ(song->charts[1].name, "Expert");
  ASSERT_EQ(notes.size(), expert.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    // For the last note, tick 768 is four beats of 0.5 s, 2.0 s; the 192 ticks after it are one
    // beat at 60 BPM, 1.0 s. With 0.6 s added, tick 960 lands at 3.6 s.
    EXPECT_NEAR(notes[i].seconds, expert[i].first, 1e-9) << i;
    EXPECT_EQ(notes[i].lane, expert[i].second) << i;
  }
}

TEST(SongFolder, ChoosesTheChartFileAndFindsTheAudio) {
  const std::string sm = "#MUSIC:Tune.OGG;\n#BPMS:0=120;\n#NOTES:dance-single::Easy:2::\n1000\n;\n";
  const std::string ssc =
      "#MUSIC:tune.mp3;\n#BPMS:0=120;\n#NOTEDATA:;\n#STEPSTYPE:dance-single;\n"
      "#DIFFICULTY:Hard;\n#NOTES:\n0100\n;\n";
  // The x position sets the lane, so two maps with the same version name still hold different
  // notes.
  auto osu = [](const std::string& version, int x) {
    return "osu file format v14\n[General]\nAudioFilename: tune.ogg\nMode: "
           "3\n[Metadata]\nVersion:" +
           version + "\n[Difficulty]\nCircleSize:4\n[HitObjects]\n" + std::to_string(x) +
           ",192,1000,1,0\n";
  };
  struct Case {
    const char* what;
    Files files;
    std::string format;
    std::vector<std::string> charts;
    std::vector<std::string> audio;
  };
  // The .ssc asks for tune.mp3, but the folder has tune.ogg, so the stem "tune" finds it. Two maps
  // both called Hard become "Hard" and "Hard 2", which keeps a pick by name clear. A broken .osu
  // costs its own chart and not the song.
  const Case cases[] = {
      {"a .ssc before the .sm, its audio in another format found by its stem",
       {{"tune.sm", sm}, {"tune.ssc", ssc}, {"tune.ogg", "a"}},
       "ssc",
       {"Hard"},
       {"tune.ogg"}},
      {"a .sm alone, its audio named in another case",
       {{"tune.sm", sm}, {"tune.ogg", "a"}},
       "sm",
       {"Easy"},
       {"tune.ogg"}},
      {"every .osu of a set joins one song",
       {{"b.osu", osu("Hard", 64)}, {"a.osu", osu("Easy", 448)}, {"tune.ogg", "a"}},
       "osu",
       {"Easy", "Hard"},
       {"tune.ogg"}},
      {"versions of one name are told apart",
       {{"a.osu", osu("Hard", 64)}, {"b.osu", osu("Hard", 192)}, {"tune.ogg", "a"}},
       "osu",
       {"Hard", "Hard 2"},
       {"tune.ogg"}},
      {"a broken .osu beside a sound one",
       {{"a.osu", "junk"}, {"b.osu", osu("Hard", 64)}, {"tune.ogg", "a"}},
       "osu",
       {"Hard"},
       {"tune.ogg"}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto song = readFolder(c.files, error);
    ASSERT_TRUE(song) << c.what << ": " << error;
    EXPECT_EQ(song->format, c.format) << c.what;
    std::vector<std::string> charts;
    for (const auto& chart : song->charts) charts.push_back(chart.name);
    EXPECT_EQ(charts, c.charts) << c.what;
    EXPECT_EQ(song->audio, c.audio) << c.what;
  }
  std::string error;
  // A good chart is still refused when the folder has no audio to play it with.
  EXPECT_FALSE(readFolder({{"tune.sm", sm}}, error));
  EXPECT_NE(error.find("no audio"), std::string::npos) << error;
  EXPECT_FALSE(readFolder({{"tune.ogg", "a"}, {"cover.png", "i"}}, error));
  EXPECT_NE(error.find("no chart file"), std::string::npos) << error;
  EXPECT_FALSE(readFolder(
      {{"tune.sm", "#BPMS:0=-1;\n#NOTES:dance-single::Easy:2::\n1000\n;"}, {"tune.ogg", "a"}},
      error));
  // rfind with position 0 can match at the very start alone, so this asks that the error begin
  // with the name of the faulty file.
  EXPECT_EQ(error.rfind("tune.sm: ", 0), 0u) << error;
}

TEST(SongFolder, SongFoldersInAnArchivesPaths) {
  // The empty string is the top level, there because of top.osu. Pack/A appears once for its two
  // files, while Pack and Pack/C hold no chart and are left out.
  EXPECT_EQ(songFoldersIn({"Pack/A/a.sm", "Pack/A/a.ogg", "Pack/B/notes.mid", "Pack/B/song.ini",
                           "Pack/readme.txt", "top.osu", "Pack/C/cover.png"}),
            (std::vector<std::string>{"", "Pack/A", "Pack/B"}));
}

// Debian's fretsonfire-songs-muldjord and -sectoid: real songs charted by people.
TEST(SongFolder, DebiansFiveFretSongsReadWithPlausibleCharts) {
  namespace fs = std::filesystem;
  const fs::path root = "/usr/share/games/fretsonfire/data/songs";
  std::vector<fs::path> folders;
  std::error_code ec;
  for (const char* pack : {"muldjord", "sectoid"}) {
    // Passing ec makes a pack that is not there an empty range instead of an exception, so either
    // pack can be installed without the other.
    for (const auto& entry : fs::directory_iterator(root / pack, ec)) {
      if (entry.is_directory() && fs::exists(entry.path() / "notes.mid"))
        folders.push_back(entry.path());
    }
  }
  if (folders.empty()) {
    GTEST_SKIP() << "fretsonfire-songs-muldjord and fretsonfire-songs-sectoid are not installed";
  }
  for (const auto& folder : folders) {
    std::vector<std::string> names;
    for (const auto& f : fs::directory_iterator(folder))
      names.push_back(f.path().filename().string());
    std::string error;
    const auto song = readSongFolder(
        names,
        [&](const std::string& name) -> std::optional<std::string> {
          // Binary mode matters because notes.mid is not text, and line-end translation would
          // alter it on some platforms.
          std::ifstream in(folder / name, std::ios::binary);
          std::stringstream bytes;
          bytes << in.rdbuf();
          return bytes.str();
        },
        error);
    const std::string what = folder.filename().string();
    // ASSERT ends the test at this folder, since the checks below dereference song.
    ASSERT_TRUE(song) << what << ": " << error;
    EXPECT_FALSE(song->title.empty()) << what;
    ASSERT_FALSE(song->audio.empty()) << what;
    EXPECT_EQ(song->audio[0], "song.ogg") << what;
    ASSERT_GE(song->charts.size(), 2u) << what;
    // Starts at 0 for each song and then holds the last chart's note count. The strict comparison
    // needs the charts sorted from easiest to hardest.
    std::size_t previous = 0;
    for (const auto& chart : song->charts) {
      // Each harder part has more notes, each a few hundred to a couple of thousand, all in the
      // song's minutes.
      EXPECT_GT(chart.notes.size(), previous) << what << " " << chart.name;
      EXPECT_GT(chart.notes.size(), 150u) << what << " " << chart.name;
      EXPECT_LT(chart.notes.size(), 2500u) << what << " " << chart.name;
      EXPECT_LT(chart.notes.back().seconds, 300) << what << " " << chart.name;
      EXPECT_GT(chart.notes.back().seconds, 120) << what << " " << chart.name;
      previous = chart.notes.size();
    }
    EXPECT_EQ(song->charts.back().name, "Expert") << what;
    const auto chosen = chooseCharts(song->charts, {}, error);
    ASSERT_TRUE(chosen) << error;
    // Without picks, INSANE takes the top chart and HARD the one called Hard, so these songs need
    // both parts.
    EXPECT_EQ(song->charts[(*chosen)[2]].name, "Expert") << what;
    EXPECT_EQ(song->charts[(*chosen)[1]].name, "Hard") << what;
  }
}

}  // namespace
}  // namespace kes
