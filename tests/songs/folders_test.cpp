// Songs made for other games: a simfile folder, a pack of them, a beatmap archive, each added
// with its charts; a song whose files are refused leaves nothing.
#include <gtest/gtest.h>

#include "songs/library.hpp"
#include "songs/sndfile_decoder.hpp"
#include "tests/songs/song_fixtures.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The tone ignores the channel, so both channels carry the same wave. Callers vary the pitch or
// the length to get different file bytes, which keeps songs in one library from sharing the same
// audio.
std::string quiet(double seconds, double hz = 330) {
  return test::wavBytes(2, 44100, static_cast<long>(seconds * 44100), [hz](long f, int) {
    return 0.2 * std::sin(2 * kPi * hz * static_cast<double>(f) / 44100.0);
  });
}

// 120 BPM from an offset of -0.25 s: a beat is 0.5 s, and the first row is due at 0.25 s.
std::string simfile(const std::string& title, const std::string& music) {
  // Each chart is one measure of four rows, so a row is one beat and row i falls at 0.25 + 0.5 * i
  // seconds. Easy has two notes and Hard has five, so a note count alone tells which chart was
  // taken.
  return "#TITLE:" + title + ";\n#ARTIST:The Testers;\n#MUSIC:" + music +
         ";\n#OFFSET:-0.25;\n#BPMS:0=120;\n"
         "#NOTES:\n dance-single:\n :\n Easy:\n 2:\n 0:\n1000\n0000\n0100\n0000\n;\n"
         "#NOTES:\n dance-single:\n :\n Hard:\n 6:\n 0:\n1001\n0010\n0100\n0001\n;\n";
}

std::string beatmap(const std::string& version) {
  // In a four-key map the column is x * 4 / 512 rounded down: 64 gives 0, 192 gives 1 and 448
  // gives 3, which are lanes 1, 2 and 4. Times are in milliseconds. The two notes at 1000 are
  // written right lane first, so reading them back by lane takes a sort.
  return "osu file format v14\n\n[General]\nAudioFilename: audio.wav\nMode: 3\n\n"
         "[Metadata]\nTitle:Mapped\nArtist:Mappers\nVersion:" +
         version +
         "\n\n[Difficulty]\nCircleSize:4\n\n[HitObjects]\n"
         "64,192,500,1,0,0:0:0:0:\n448,192,1000,1,0,0:0:0:0:\n192,192,1000,1,0,0:0:0:0:\n";
}

TEST(SongFolders, ASimfileFolderBringsItsChartsTimedByItsOwnRules) {
  const auto data = test::freshDataDir();
  test::writeFile(data / "in" / "Tune" / "tune.sm", simfile("Folder Tune", "tune.wav"));
  test::writeFile(data / "in" / "Tune" / "tune.wav", quiet(3));
  const SongLibrary lib(data, makeSndfileDecoder());
  const auto r = lib.add({SongInput::fromPath(data / "in" / "Tune")});
  ASSERT_EQ(r.size(), 1u);
  ASSERT_TRUE(r[0].song) << r[0].error;
  const SongInfo& s = *r[0].song;
  EXPECT_EQ(s.title, "Folder Tune");
  EXPECT_EQ(s.artist, "The Testers");
  // Charts are indexed by difficulty: 0 is EASY, 1 is HARD, 2 is INSANE.
  EXPECT_EQ(s.charts[0].source, "sm");
  EXPECT_EQ(s.charts[0].name, "Easy");
  EXPECT_EQ(s.charts[0].lanes, 4);
  // One chart rated Hard: INSANE takes it as the hardest, and HARD plays it too.
  EXPECT_EQ(s.charts[1].name, "Hard");
  EXPECT_EQ(s.charts[2].name, "Hard");
  struct Expect {
    int difficulty;
    std::vector<std::pair<double, int>> notes;
  };
  // A digit's place in its row, counted from 1, is the lane. Hard's second row, 0010, is lane 3 at
  // 0.25 + 0.5 = 0.75 s, and its first row, 1001, is a chord that gives two entries at 0.25 s.
  const Expect expects[] = {
      {0, {{0.25, 1}, {1.25, 2}}},
      {2, {{0.25, 1}, {0.25, 4}, {0.75, 3}, {1.25, 2}, {1.75, 4}}},
  };
  for (const Expect& e : expects) {
    SCOPED_TRACE(e.difficulty);
    const auto notes = lib.notes(s.id, e.difficulty);
    // Fatal on a mismatch, because the loop below indexes both lists by the same i.
    ASSERT_EQ(notes.size(), e.notes.size());
    for (std::size_t i = 0; i < notes.size(); ++i) {
      EXPECT_NEAR(notes[i].seconds, e.notes[i].first, 1e-6);
      EXPECT_EQ(notes[i].lane, e.notes[i].second);
    }
  }
  // The player's choice puts the easy chart on INSANE.
  AddOptions pick;
  // Lower case on purpose: the chart is named "Easy", so the pick has to match whatever its case.
  pick.chart[2] = "easy";
  // A library of its own, so the song added above is not already there when the same folder comes
  // in again.
  const SongLibrary other(data / "other", makeSndfileDecoder());
  const auto picked = other.add({SongInput::fromPath(data / "in" / "Tune")}, pick);
  ASSERT_TRUE(picked.at(0).song) << picked[0].error;
  EXPECT_EQ(picked[0].song->charts[2].name, "Easy");
  EXPECT_EQ(other.notes(picked[0].song->id, 2).size(), 2u);
}

TEST(SongFolders, APackGivesEverySongAndAnArchiveReadsAsItsFolder) {
  const auto data = test::freshDataDir();
  test::writeFile(data / "pack" / "One" / "one.sm", simfile("One", "one.wav"));
  test::writeFile(data / "pack" / "One" / "one.wav", quiet(2, 300));
  test::writeFile(data / "pack" / "Two" / "two.sm", simfile("Two", "two.wav"));
  test::writeFile(data / "pack" / "Two" / "two.wav", quiet(2, 400));
  test::writeFile(data / "pack" / "loose.wav", quiet(1, 500));
  // Two beatmaps name the same audio.wav, so the archive must come out as one song with two
  // charts, not as two songs.
  const std::string osz = test::zipBytes({{"audio.wav", quiet(2, 600)},
                                          {"m [Easy].osu", beatmap("Easy")},
                                          {"m [Insane].osu", beatmap("Insane")}});
  test::writeFile(data / "maps.osz", osz);
  const SongLibrary lib(data / "lib", makeSndfileDecoder());
  const auto r =
      lib.add({SongInput::fromPath(data / "pack"), SongInput::fromPath(data / "maps.osz")});
  std::vector<std::string> titles;
  for (const AddResult& a : r) {
    // Fatal, as the title is read through the song here and again in the search below.
    ASSERT_TRUE(a.song) << a.error;
    titles.push_back(a.song->title);
  }
  // Sorted so the check does not depend on the order of the results. Capitals sort before small
  // letters, which puts "loose" last.
  std::sort(titles.begin(), titles.end());
  EXPECT_EQ(titles, (std::vector<std::string>{"Mapped", "One", "Two", "loose"}));
  const auto mapped = std::find_if(r.begin(), r.end(),
                                   [](const AddResult& a) { return a.song->title == "Mapped"; });
  EXPECT_EQ(mapped->song->charts[0].source, "osu");
  EXPECT_EQ(mapped->song->charts[2].name, "Insane");
  const auto notes = lib.notes(mapped->song->id, 2);
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_NEAR(notes[0].seconds, 0.5, 1e-6);
  EXPECT_EQ(notes[0].lane, 1);
  EXPECT_EQ(notes[1].lane, 2);  // a chord at 1 s, by lane
  EXPECT_EQ(notes[2].lane, 4);

  // The same archive handed in as bytes (the browser's picker) is the same song.
  const SongLibrary web(data / "web", makeSndfileDecoder());
  const auto fromMemory = web.add({SongInput::fromFiles({{"maps.osz", osz}})});
  ASSERT_TRUE(fromMemory.at(0).song) << fromMemory[0].error;
  EXPECT_EQ(fromMemory[0].song->id, mapped->song->id);
}

TEST(SongFolders, RefusedFilesLeaveTheLibraryAsItWas) {
  const auto data = test::freshDataDir();
  const SongLibrary lib(data, makeSndfileDecoder());
  // One song is there beforehand, so the listing shows both that a refusal adds nothing and that
  // it removes nothing.
  ASSERT_TRUE(lib.add({SongInput::fromFiles({{"kept.wav", quiet(1)}})}).at(0).song);
  auto listing = [&] {
    std::vector<std::string> names;
    // Folders are listed as well as files, so even an empty folder left behind shows. The iterator
    // promises no order, hence the sort.
    for (const auto& e : std::filesystem::recursive_directory_iterator(data))
      names.push_back(e.path().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  const auto before = listing();
  AddOptions unknownPick;
  unknownPick.chart[0] = "Beginner";
  struct Case {
    const char* what;
    std::vector<SongFile> files;
    AddOptions options;
    const char* reason;
  };
  // Each reason is a piece of text the error must contain, mostly the name of the file or chart at
  // fault. The damaged archive starts with a zip's signature, so it looks like one until it is
  // read.
  const Case cases[] = {
      {"an archive reaching out of its folder",
       {{"evil.zip", test::zipBytes({{"../escape.wav", quiet(1, 700)}})}},
       {},
       "evil.zip"},
      {"a damaged archive", {{"broken.osz", "PK\x03\x04 not really"}}, {}, "broken.osz"},
      {"a simfile naming audio it lacks", {{"x.sm", simfile("X", "gone.ogg")}}, {}, "no audio"},
      {"a chart the song does not have",
       {{"t.sm", simfile("T", "t.wav")}, {"t.wav", quiet(2, 800)}},
       unknownPick,
       "Beginner"},
      {"audio that is not audio",
       {{"t.sm", simfile("T", "t.wav")}, {"t.wav", "RIFF nonsense"}},
       {},
       "t.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = lib.add({SongInput::fromFiles(c.files)}, c.options);
    // With no results the loop below would check nothing and the case would pass.
    ASSERT_FALSE(r.empty());
    for (const AddResult& a : r) {
      EXPECT_FALSE(a.song);
      EXPECT_NE(a.error.find(c.reason), std::string::npos) << a.error;
    }
    // Compared after every case, so a leftover is reported under the case that made it.
    EXPECT_EQ(listing(), before);
    // Where "../escape.wav" would land if unpacked in a folder directly under the data folder.
    EXPECT_FALSE(std::filesystem::exists(data / "escape.wav"));
  }
}

}  // namespace
}  // namespace kes
