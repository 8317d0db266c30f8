// osu!mania beatmaps: columns from x, times in ms, holds as their start, timing points ignored.
#include <gtest/gtest.h>

#include "songs/formats/formats.hpp"

namespace kes {
namespace {

// Builds a complete beatmap around the parts a test varies. `difficulty` becomes the body of
// [Difficulty], and `objects` comes last, so an empty string leaves [HitObjects] with nothing
// under it. Every line break written here is CRLF, so the values compared below must come out
// without a trailing '\r'.
std::string beatmap(const std::string& difficulty, const std::string& objects,
                    const std::string& mode = "3") {
  // The text opens with a UTF-8 byte order mark, which the reader has to pass over to find the
  // format line. The \xBF escape ends at the 'o' only because 'o' is not a hex digit; a letter
  // from a to f there would be taken into the escape.
  return "\xEF\xBB\xBFosu file format v14\r\n\r\n[General]\r\nAudioFilename: audio.mp3\r\n"
         "PreviewTime: 12500\r\nMode: " +
         mode +
         "\r\n\r\n[Metadata]\r\nTitle:Glass Harbour\r\nArtist:Tamsin Reed\r\nVersion:Lighthouse "
         "Hard\r\n\r\n[Difficulty]\r\n" +
         difficulty +
         "\r\n\r\n[Events]\r\n//Background and Video events\r\n0,0,\"harbour.jpg\",0,0\r\n\r\n"
         "[TimingPoints]\r\n0,500,4,2,0,100,1,0\r\n8000,-50,4,2,0,100,0,0\r\n\r\n"
         "[HitObjects]\r\n" +
         objects;
}

// With four keys a lane is x * 4 / 512 rounded down: 64 gives 0.5, lane 0; 448 gives 3.5, lane 3;
// the edge 511 gives 3.99 and still lane 3.
TEST(OsuBeatmap, ColumnsTimesHoldsAndChords) {
  // 4 keys: x 64, 192, 320, 448 are the column centres; 0 and 511 the edges.
  const std::string objects =
      "64,192,1000,1,0,0:0:0:0:\r\n"
      "448,192,1000,1,0,0:0:0:0:\r\n"         // a chord with the one above
      "192,192,1250,128,0,2000:0:0:0:0:\r\n"  // a hold: one note at its start
      "320,192,1500,5,0,0:0:0:0:\r\n"
      "0,192,9000,1,0,0:0:0:0:\r\n"
      "511,192,9000.5,1,0,0:0:0:0:\r\n";
  std::string error;
  const auto song = readChartFile("Tamsin Reed - Glass Harbour (me) [Hard].osu",
                                  beatmap("CircleSize:4\r\nOverallDifficulty:7.5", objects), error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->format, "osu");
  EXPECT_EQ(song->title, "Glass Harbour");
  EXPECT_EQ(song->artist, "Tamsin Reed");
  EXPECT_EQ(song->audio, std::vector<std::string>{"audio.mp3"});
  EXPECT_EQ(song->cover, "harbour.jpg");
  EXPECT_DOUBLE_EQ(song->previewSeconds, 12.5);
  ASSERT_EQ(song->charts.size(), 1u);
  const auto& chart = song->charts[0];
  EXPECT_EQ(chart.name, "Lighthouse Hard");
  EXPECT_EQ(chart.rank, kRankHard);
  EXPECT_EQ(chart.keys, 4);
  EXPECT_DOUBLE_EQ(chart.meter, 7.5);
  // Milliseconds divided by 1000, with fractions kept: 9000.5 becomes 9.0005. The hold's end at
  // 2000 adds no second note, and the timing point at 8000 does not move the notes after it.
  const std::vector<std::pair<double, int>> expected = {{1.0, 0}, {1.0, 3}, {1.25, 1},
                                                        {1.5, 2}, {9.0, 0}, {9.0005, 3}};
  ASSERT_EQ(chart.notes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(chart.notes[i].seconds, expected[i].first) << i;
    EXPECT_EQ(chart.notes[i].lane, expected[i].second) << i;
  }
}

// Rounding alone cannot reject a bad x: -20 * 7 / 512 is -0.27, which a plain cast to int would
// turn into column 0. The two good objects must survive the four bad ones, which are counted
// together in one warning.
TEST(OsuBeatmap, SevenKeysAndBadObjectsAreReadForWhatIsSound) {
  const std::string objects =
      "36,192,500,1,0,0:0:0:0:\r\n"    // 36 * 7 / 512 = 0.49: column 0
      "475,192,600,1,0,0:0:0:0:\r\n"   // 6.49: column 6
      "-20,192,700,1,0,0:0:0:0:\r\n"   // out of range
      "900,192,800,1,0,0:0:0:0:\r\n"   // out of range
      "256,192,oops,1,0,0:0:0:0:\r\n"  // no time
      "256\r\n";                       // too short
  std::string error;
  const auto song = readChartFile("seven.osu", beatmap("CircleSize:7", objects), error);
  ASSERT_TRUE(song) << error;
  const auto& notes = song->charts[0].notes;
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[0].lane, 0);
  EXPECT_EQ(notes[1].lane, 6);
  ASSERT_FALSE(song->warnings.empty());
  EXPECT_NE(song->warnings[0].find("4 objects"), std::string::npos) << song->warnings[0];
}

TEST(OsuBeatmap, RefusalsNameTheFileAndTheReason) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const std::string one = "64,192,1000,1,0,0:0:0:0:\r\n";
  std::string dense;
  // Four notes share each millisecond because i / 4 is an integer division: i = 0 to 3 fall at
  // 1000 and i = 999 at 1249, across all four columns.
  for (int i = 0; i < 1000; ++i)
    dense +=
        std::to_string(64 + (i % 4) * 128) + ",192," + std::to_string(1000 + i / 4) + ",1,0\r\n";
  const Case cases[] = {
      {"standard mode", beatmap("CircleSize:4", one, "0"), "Mode is 0"},
      {"no key count", beatmap("CircleSize:0", one), "key count"},
      {"no objects", beatmap("CircleSize:4", ""), "no notes"},
      {"every object out of range", beatmap("CircleSize:4", "600,1,1000,1,0\r\n"), "no notes"},
      {"a thousand notes in a quarter second", beatmap("CircleSize:4", dense), "within one second"},
      {"not a beatmap", "[General]\nMode: 3\n", "not a beatmap"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(readChartFile("maps/broken.osu", c.text, error)) << c.what;
    // The message starts with the bare file name although the path passed in has a folder; rfind
    // with position 0 matches only at the very start.
    EXPECT_EQ(error.rfind("broken.osu: ", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

}  // namespace
}  // namespace kes
