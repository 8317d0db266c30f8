// Song archives: sound zips are read whole, every trap of an untrusted archive is refused.
#include <gtest/gtest.h>

#include <cstdint>

#include "songs/formats/archive.hpp"
#include "songs/formats/formats.hpp"
#include "tests/support/zip_bytes.hpp"

namespace kes {
namespace {

using zip_bytes::zip;
using zip_bytes::ZipEntry;

// Builds zip archives in memory and passes them to readZip, which returns the entries or a
// one-line error. The refusal tests cover unsafe names, size and count limits, and broken bytes.
// The beatmap test follows the whole import path: entry names go to songFoldersIn, the folder's
// files to readSongFolder through a lookup callback, and the charts to chooseCharts.
TEST(Archive, ASoundArchiveIsReadWithItsFolders) {
  const std::string chart(3000, 'x');
  const auto bytes = zip({{"Pack/", ""},
                          {"Pack/Song/song.sm", chart, true},
                          {"Pack/Song/audio.ogg", "OggS and so on", false}});
  std::string error;
  const auto entries = readZip(bytes, {}, error);
  ASSERT_TRUE(entries) << error;
  // Three entries went in; the bare folder "Pack/" is left out of the result.
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "Pack/Song/song.sm");
  EXPECT_EQ((*entries)[0].bytes, chart);
  EXPECT_EQ((*entries)[1].name, "Pack/Song/audio.ogg");
  EXPECT_EQ((*entries)[1].bytes, "OggS and so on");
  // The extension decides, in any letter case: "zip.sm" merely has zip as its stem.
  EXPECT_TRUE(isArchiveFileName("Set.OSZ"));
  EXPECT_FALSE(isArchiveFileName("zip.sm"));
}

TEST(Archive, TrapsAreRefusedWithOneLine) {
  std::vector<ZipEntry> many;
  for (int i = 0; i < 1001; ++i) many.push_back({std::to_string(i) + ".txt", "a"});
  // Thirty entries whose headers claim 400 MB each: twelve gigabytes, nothing of it inflated.
  std::vector<ZipEntry> bomb;
  for (int i = 0; i < 30; ++i)
    bomb.push_back({std::to_string(i) + ".big", "tiny", true, 400u << 20});
  // Exactly 1 MB, the entry limit set in the cases below. Three of these each fit that limit but
  // together pass the 2 MB total, while one with "!" added is a single byte too long.
  const std::string zeros(1 << 20, '\0');
  struct Case {
    const char* what;
    std::string bytes;
    // In the order entry count, total bytes, bytes per entry; empty braces take the defaults.
    ArchiveLimits limits;
    const char* reason;
  };
  // Mode 0120777 marks a Unix symbolic link. The row whose header says less claims 100 bytes where
  // 1048576 come out. The name with a line break must show a space in its place in the message.
  const Case cases[] = {
      {"a climb out of the folder", zip({{"Song/../../evil.sm", "x"}}), {}, "outside"},
      {"a climb written with backslashes", zip({{"..\\evil.sm", "x"}}), {}, "outside"},
      {"a climb with a line break in its name", zip({{"a\nb/../../x", "x"}}), {}, "a b/../../x"},
      {"an absolute name", zip({{"/etc/evil.sm", "x"}}), {}, "absolute"},
      {"a drive name", zip({{"C:/evil.sm", "x"}}), {}, "absolute"},
      {"a link", zip({{"song.ogg", "/etc/passwd", false, UINT64_MAX, 0120777}}), {}, "link"},
      {"a thousand and one entries", zip(many), {}, "more than 1000 entries"},
      {"a 12 GB bomb by its headers", zip(bomb), {}, "more than 1024 MB"},
      {"three honest megabytes over a two-megabyte limit",
       zip({{"a", zeros, true}, {"b", zeros, true}, {"c", zeros, true}}),
       {1000, 2u << 20, 1u << 20},
       "more than 2 MB"},
      {"an entry over the entry limit",
       zip({{"a", zeros + "!", true}}),
       {1000, 4u << 20, 1u << 20},
       "more than 1 MB"},
      {"a header that says less than comes out", zip({{"a", zeros, true, 100}}), {}, "\"a\""},
      {"not an archive", "PK but no more", {}, "not a zip archive"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(readZip(c.bytes, c.limits, error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    // Names from the archive are quoted in errors, so a line break in one must not split the
    // message.
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

TEST(Archive, ABeatmapSetReadsAsOneSongFromItsFolder) {
  auto map = [](const std::string& version, int x) {
    return "osu file format v14\n[General]\nAudioFilename: tide.mp3\nMode: 3\n[Metadata]\n"
           "Title:Tide\nVersion:" +
           version + "\n[Difficulty]\nCircleSize:4\n[HitObjects]\n" + std::to_string(x) +
           ",192,1500,1,0\n";
  };
  const auto bytes = zip({{"Tide/", ""},
                          {"Tide/tide (Easy).osu", map("Easy", 64), true},
                          {"Tide/tide (Insane).osu", map("Insane", 448), true},
                          {"Tide/tide.mp3", "ID3 and so on"}});
  std::string error;
  const auto entries = readZip(bytes, {}, error);
  ASSERT_TRUE(entries) << error;
  std::vector<std::string> paths;
  for (const auto& e : *entries) paths.push_back(e.name);
  const auto folders = songFoldersIn(paths);
  ASSERT_EQ(folders, std::vector<std::string>{"Tide"});
  // The song's files by their names inside its folder.
  std::vector<std::string> names;
  // The extra 1 drops the slash: "Tide/tide.mp3" becomes "tide.mp3". This relies on the entries
  // all lying in that one folder.
  for (const auto& e : *entries) names.push_back(e.name.substr(folders[0].size() + 1));
  const auto song = readSongFolder(
      names,
      [&](const std::string& name) -> std::optional<std::string> {
        for (const auto& e : *entries) {
          if (e.name == folders[0] + "/" + name) return e.bytes;
        }
        return std::nullopt;
      },
      error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->title, "Tide");
  EXPECT_EQ(song->audio, std::vector<std::string>{"tide.mp3"});
  ASSERT_EQ(song->charts.size(), 2u);
  const auto chosen = chooseCharts(song->charts, {}, error);
  ASSERT_TRUE(chosen) << error;
  // chosen holds chart indices in the order EASY, HARD, INSANE.
  EXPECT_EQ(song->charts[(*chosen)[0]].name, "Easy");
  EXPECT_EQ(song->charts[(*chosen)[2]].name, "Insane");
  // In a 4-key map the 512-wide field is cut into four columns, so x 448 gives 448 * 4 / 512 =
  // 3.5, lane 3.
  EXPECT_EQ(song->charts[(*chosen)[2]].notes[0].lane, 3);
}

TEST(Archive, TruncatedOrDamagedArchivesAreRefused) {
  const auto whole = zip({{"song.sm", std::string(5000, 'n'), true}});
  std::string damaged = whole;
  // A local zip header takes 30 bytes and the name "song.sm" 7, so the data starts at offset 37. A
  // much longer entry name would move byte 40 out of it.
  damaged[40] = static_cast<char>(damaged[40] ^ 0x55);  // inside the deflated data
  // The first half lacks the zip directory, which stands at the end of an archive.
  for (const std::string& bytes : {whole.substr(0, whole.size() / 2), damaged}) {
    std::string error;
    EXPECT_FALSE(readZip(bytes, {}, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace kes
