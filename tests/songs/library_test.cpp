// The song library on disk: adding, listing, removing, charts and records, and what a refused
// or failed add leaves (nothing).
#include <gtest/gtest.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/mount.h>
#endif

#include "songs/library.hpp"
#include "songs/sndfile_decoder.hpp"
#include "songs/song_chart.hpp"
#include "tests/songs/song_fixtures.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

// Written out in full because standard C++ does not promise M_PI.
constexpr double kPi = 3.14159265358979323846;

// Mono 16-bit WAV bytes of a sine at 0.3 of full scale. Equal arguments give identical bytes, and
// the tests lean on that: they work out an id with songId(tone(440)) or offer the same song twice
// without keeping the first string.
std::string tone(double hz, double seconds = 1.0) {
  return test::wavBytes(1, 44100, static_cast<long>(seconds * 44100), [hz](long f, int) {
    return 0.3 * std::sin(2 * kPi * hz * static_cast<double>(f) / 44100.0);
  });
}

// Every name under a folder, for comparing a library before and after.
std::vector<std::string> tree(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code forms end the walk instead of throwing, so a folder that is missing gives an
  // empty list.
  for (std::filesystem::recursive_directory_iterator it(dir, ec), end; !ec && it != end;
       it.increment(ec))
    out.push_back(it->path().lexically_relative(dir).generic_string() + " " +
                  (it->is_regular_file() ? test::readFile(it->path()) : ""));
  // Directory order is unspecified; without the sort two walks of an unchanged folder could
  // differ. Each entry holds path and contents, so altered bytes show as well as added or lost
  // names.
  std::sort(out.begin(), out.end());
  return out;
}

TEST(SongLibrary, AddsFromAFileAFolderAndMemoryListsAndRemoves) {
  const auto data = test::freshDataDir();
  test::writeFile(data / "in" / "Lone Tune.wav", tone(440));
  test::writeFile(data / "in" / "pair" / "one.wav", tone(550));
  test::writeFile(data / "in" / "pair" / "two.wav", tone(660));
  test::writeFile(data / "in" / "pair" / "notes.doc", "not a song");
  SongLibrary lib(data, makeSndfileDecoder());
  EXPECT_TRUE(lib.list().empty());
  const auto results = lib.add({SongInput::fromPath(data / "in" / "Lone Tune.wav"),
                                SongInput::fromPath(data / "in" / "pair"),
                                SongInput::fromFiles({{"picked.wav", tone(770)}})});
  // One from the lone file, two from the folder, whose notes.doc yields no result of its own, and
  // one from memory. Results follow the order of the inputs, so the picked song is at index 3.
  ASSERT_EQ(results.size(), 4u);
  for (const AddResult& r : results) ASSERT_TRUE(r.song) << r.error;
  EXPECT_EQ(results[0].song->title, "Lone Tune");
  // The id can be worked out again from the file's bytes alone.
  EXPECT_EQ(results[0].song->id, songId(tone(440)));
  EXPECT_NEAR(results[0].song->seconds, 1.0, 0.001);
  EXPECT_EQ(results[3].song->title, "picked");

  const auto listed = lib.list();
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0].title, "Lone Tune");  // by title
  const auto found = lib.find(results[0].song->id);
  ASSERT_TRUE(found);
  // The title keeps its space while the stored file name has an underscore in its place.
  EXPECT_EQ(found->audio, std::vector<std::string>{"Lone_Tune.wav"});
  EXPECT_EQ(test::readFile(lib.folder() / found->id / found->audio[0]), tone(440));
  // No chart came with the WAV and no maker was given, so every difficulty has an empty source.
  for (const SongChartInfo& c : found->charts) EXPECT_TRUE(c.source.empty());

  const DecodedAudio audio = lib.audio(found->id);
  ASSERT_TRUE(audio.pcm) << audio.error;
  EXPECT_NEAR(audio.pcm->seconds(), 1.0, 0.001);

  std::string error;
  EXPECT_TRUE(lib.remove(found->id, &error)) << error;
  EXPECT_FALSE(lib.find(found->id));
  EXPECT_FALSE(std::filesystem::exists(lib.folder() / found->id));
  EXPECT_EQ(lib.list().size(), 3u);
  EXPECT_FALSE(lib.remove(found->id, &error));
  EXPECT_NE(error.find("no song"), std::string::npos);
  // Ids are only ever hex: nothing outside the library can be named through one.
  EXPECT_FALSE(lib.remove("../../in", &error));
  EXPECT_TRUE(std::filesystem::exists(data / "in" / "pair" / "one.wav"));
}

// A game that could not make its data folder keeps no songs, and writes none where it started.
TEST(SongLibrary, WithoutADataFolderNothingIsKeptAnywhere) {
  const auto here = test::freshDataDir();
  test::writeFile(here / "Tune.wav", tone(440));
  const auto was = std::filesystem::current_path();
  // With an empty data path, a relative "songs" would land in the working directory. Moving into a
  // fresh folder makes such a stray folder visible to the last check. The working directory
  // belongs to the whole process, so it is put back afterwards.
  std::filesystem::current_path(here);
  SongLibrary lib({}, makeSndfileDecoder());
  const auto results = lib.add({SongInput::fromPath(here / "Tune.wav")});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].song);
  EXPECT_NE(results[0].error.find("no data folder"), std::string::npos);
  EXPECT_TRUE(lib.list().empty());
  EXPECT_FALSE(lib.find(songId(tone(440))));
  EXPECT_FALSE(lib.saveRecord(songId(tone(440)), 0, 1000));
  std::filesystem::current_path(was);
  EXPECT_FALSE(std::filesystem::exists(here / "songs"));
}

TEST(SongLibrary, ARefusedSongLeavesNothingAndTheOthersAreKept) {
  const auto data = test::freshDataDir();
  SongLibrary lib(data, makeSndfileDecoder());
  // This song gives the refusals something to damage, and its bytes are what the "again" case
  // repeats.
  const auto first = lib.add({SongInput::fromFiles({{"kept.wav", tone(300)}})});
  ASSERT_TRUE(first.at(0).song);
  // A file beside the library, written before the snapshot, so the comparison covers the whole
  // data folder and not just the songs.
  test::writeFile(data / "data.ini", "[Niveles]\ndificultad = EASY\n");
  const auto before = tree(data);

  struct Case {
    const char* what;
    SongInput input;
    const char* reason;
  };
  // again.wav has the bytes of kept.wav under another name, so a duplicate is known by content,
  // not by file name.
  const Case cases[] = {
      {"not audio", SongInput::fromFiles({{"fake.mp3", std::string(500, 'z')}}),
       "fake.mp3: not audio"},
      {"no audio at all", SongInput::fromFiles({{"readme.txt", "hello"}}), "no song"},
      {"the same song again", SongInput::fromFiles({{"again.wav", tone(300)}}), "already"},
      {"a missing path", SongInput::fromPath(data / "nowhere.ogg"), "nowhere.ogg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto r = lib.add({c.input});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FALSE(r[0].song);
    EXPECT_NE(r[0].error.find(c.reason), std::string::npos) << r[0].error;
    // Compared after every case, so a leftover is reported under the case that made it.
    EXPECT_EQ(tree(data), before);
  }
}

TEST(SongLibrary, ChartsFromTheRecorderAndRecordsAreKeptPerSongAndDifficulty) {
  const auto data = test::freshDataDir();
  // The library that adds the song is gone before the next one opens, so all that follows works
  // from what is on disk.
  const std::string id = [&] {
    SongLibrary lib(data, makeSndfileDecoder());
    return lib.add({SongInput::fromFiles({{"s.wav", tone(400, 3.0)}})}).at(0).song->id;
  }();
  SongLibrary lib(data, makeSndfileDecoder());
  // A recorder file: entry n first, whole ticks of 1/60 s, a chord at tick 90.
  const std::string recorded =
      "[creador]\nNota_[4] = 6.000000\nAlarm_[4] = 150.000000\nNota_[3] = 5.000000\n"
      "Alarm_[3] = 90.000000\nNota_[2] = 1.000000\nAlarm_[2] = 90.000000\n"
      "Nota_[1] = 3.000000\nAlarm_[1] = 30.000000\n";
  std::string error;
  ASSERT_TRUE(lib.saveChart(id, 1, recorded, &error)) << error;
  const auto notes = lib.notes(id, 1);
  // Four entries give three notes, in time order though the file runs backwards: 30/60 = 0.5 s,
  // then 90/60 = 1.5 s twice. The entry with lane 6 at tick 150, which would be 2.5 s, is not
  // among them.
  ASSERT_EQ(notes.size(), 3u);
  EXPECT_DOUBLE_EQ(notes[0].seconds, 0.5);
  EXPECT_EQ(notes[0].lane, 3);
  EXPECT_DOUBLE_EQ(notes[1].seconds, 1.5);
  EXPECT_DOUBLE_EQ(notes[2].seconds, 1.5);
  EXPECT_TRUE(lib.notes(id, 0).empty());
  EXPECT_EQ(lib.find(id)->charts[1].source, "recorder");
  EXPECT_EQ(lib.find(id)->charts[1].notes, 3u);
  // A text without a chart is refused, and the difficulty stays as empty as it was.
  EXPECT_FALSE(lib.saveChart(id, 0, "no chart here", &error));
  EXPECT_TRUE(lib.notes(id, 0).empty());

  // Zero is how a record that was never saved reads.
  EXPECT_EQ(lib.record(id, 2), 0);
  ASSERT_TRUE(lib.saveRecord(id, 2, 123400, &error)) << error;
  ASSERT_TRUE(lib.saveRecord(id, 0, 500, &error)) << error;
  // A second library on the same folder shows the records come from disk, not from the memory of
  // the one that saved them.
  const SongLibrary again(data, makeSndfileDecoder());
  EXPECT_EQ(again.record(id, 2), 123400);
  EXPECT_EQ(again.record(id, 0), 500);
  EXPECT_EQ(again.record(id, 1), 0);
  EXPECT_FALSE(again.saveRecord("000000000000", 0, 1, &error));
  // The library keeps to its own folder: no data.ini, nothing beside "songs".
  for (const auto& e : std::filesystem::directory_iterator(data))
    EXPECT_EQ(e.path().filename(), "songs");
}

TEST(SongLibrary, TheChartMakerChartsWhatTheSongsFilesDoNot) {
  const auto data = test::freshDataDir();
  SongLibrary lib(data, makeSndfileDecoder());
  AddOptions options;
  // The maker is asked per difficulty and may decline with nullopt, as here for 0. For difficulty
  // 2 and a 2 s tone it returns one note at 2.0 / 2 = 1.0 s in lane 2 + 1 = 3.
  options.maker = [](const Pcm& audio, int difficulty) -> std::optional<std::vector<SongNote>> {
    if (difficulty == 0) return std::nullopt;
    return std::vector<SongNote>{{audio.seconds() / 2, difficulty + 1}};
  };
  const auto r = lib.add({SongInput::fromFiles({{"m.wav", tone(500, 2.0)}})}, options);
  ASSERT_TRUE(r.at(0).song) << r.at(0).error;
  const SongInfo& s = *r[0].song;
  EXPECT_TRUE(s.charts[0].source.empty());
  EXPECT_EQ(s.charts[2].source, "made");
  EXPECT_EQ(s.charts[2].notes, 1u);
  const auto notes = lib.notes(s.id, 2);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NEAR(notes[0].seconds, 1.0, 1e-6);
  EXPECT_EQ(notes[0].lane, 3);
}

TEST(SongChartText, KeepsTimesToTheMicrosecondAndChords) {
  // The two notes at the same time are in lanes 5 and 2, so the index-by-index check also shows
  // that a chord keeps its given order.
  const std::vector<SongNote> notes = {{0.0, 1}, {0.1234567, 5}, {0.1234567, 2}, {61.000001, 4}};
  const auto read = readSongChart(songChartText(notes, 62));
  ASSERT_TRUE(read.notes) << read.error;
  ASSERT_EQ(read.notes->size(), notes.size());
  for (std::size_t i = 0; i < notes.size(); ++i) {
    EXPECT_NEAR((*read.notes)[i].seconds, notes[i].seconds, 1e-6);
    EXPECT_EQ((*read.notes)[i].lane, notes[i].lane);
  }
  struct Bad {
    const char* text;
    std::size_t notes;  // what is sound in it
  };
  // Unsound entries are dropped one by one: lane 9 goes while its neighbour at tick 20 stays, and
  // negative or nan ticks go. Numbering that skips from 1 to 3 yields only one note, and an entry
  // number too large for 32 bits yields none.
  const Bad bad[] = {
      {"", 0},
      {"[x]\nNota_[1] = 9.000000\nAlarm_[1] = 10.000000\nNota_[2] = 2.000000\nAlarm_[2] = 20\n", 1},
      {"[x]\nNota_[1] = 2.000000\nAlarm_[1] = -5\nNota_[2] = 2.000000\nAlarm_[2] = nan\n", 0},
      {"[x]\nNota_[1] = 2.000000\nAlarm_[1] = 5\nNota_[3] = 2.000000\nAlarm_[3] = 9\n", 1},
      {"[x]\nNota_[99999999999] = 2.000000\n", 0},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.text);
    const auto r = readSongChart(b.text);
    // A refused text and an empty chart both count as 0 here.
    EXPECT_EQ(r.notes ? r.notes->size() : 0u, b.notes);
  }
}

// A full disk while adding: the song is not added, the message says so, the library is as
// before. Needs a small tmpfs, so only as root.
TEST(SongLibrary, AFullDiskAddsNothingAndSaysSo) {
#ifndef __linux__
  GTEST_SKIP() << "needs a small tmpfs (Linux)";
#else
  if (geteuid() != 0) GTEST_SKIP() << "needs root to mount a small tmpfs";
  const auto data = test::freshDataDir();
  // The mount point has to exist before mount is called.
  std::filesystem::create_directories(data);
  if (mount("tmpfs", data.c_str(), "tmpfs", 0, "size=1m") != 0)
    GTEST_SKIP() << "tmpfs could not be mounted here";
  // Unmounts on every way out, including a failed ASSERT. Declared before the library, it is
  // destroyed after it.
  struct Unmount {
    std::filesystem::path dir;
    ~Unmount() { umount(dir.c_str()); }
  } unmount{data};
  SongLibrary lib(data, makeSndfileDecoder());
  ASSERT_TRUE(lib.add({SongInput::fromFiles({{"small.wav", tone(300, 0.5)}})}).at(0).song);
  const auto before = tree(data);
  // 12 s is 12 * 44100 * 2 + 44 = 1058444 bytes, more than the 1048576 of the tmpfs; the 0.5 s
  // song took only 44144. The bytes are built in memory, so the disk fills inside add.
  const auto r = lib.add({SongInput::fromFiles({{"big.wav", tone(350, 12.0)}})});
  ASSERT_EQ(r.size(), 1u);
  EXPECT_FALSE(r[0].song);
  EXPECT_NE(r[0].error.find("not added"), std::string::npos) << r[0].error;
  EXPECT_EQ(tree(data), before);
  EXPECT_EQ(lib.list().size(), 1u);
#endif
}

}  // namespace
}  // namespace kes
