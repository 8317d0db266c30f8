// Simfiles: each timing rule worked by hand (offset, tempo change, stop, delay, warp, per-chart
// timing), which row characters are notes, and the refusals of broken files.
#include <gtest/gtest.h>

#include "songs/formats/formats.hpp"

namespace kes {
namespace {

using Notes = std::vector<std::pair<double, int>>;

void expectNotes(const ImportedChart& chart, const Notes& expected, const std::string& what) {
  ASSERT_EQ(chart.notes.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(chart.notes[i].seconds, expected[i].first, 1e-9) << what << " note " << i;
    EXPECT_EQ(chart.notes[i].lane, expected[i].second) << what << " note " << i;
  }
}

// Beat 0 lies 0.25 s into the audio (a negative offset is a later beat 0); 120 BPM, so half
// a second a beat; a half-second stop after beat 4; 240 BPM from beat 8.
const char* kSm = R"(#TITLE:Copper Lanterns;
#ARTIST:The Tidewater Five;
#MUSIC:lanterns.ogg;
#BACKGROUND:lanterns-bg.png;
#SAMPLESTART:31.5;
#OFFSET:-0.250;
#BPMS:0.000=120.000,
8.000=240.000;
#STOPS:4.000=0.500;
// a comment: #NOTES: is not read here
#NOTES:
     dance-single:
     :
     Easy:
     3:
     0.1,0.1,0.1,0.1,0.1:
1000
0100
0010
0001
,
2000
0000
3000
0000
,
0M00
1001
L000
4000
F000
0000
0000
0000
,
000000000000
0000
0100
0000
0010
0000
0000
0000
0000
0000
0000
0000
0000
;
#NOTES:
     pump-single:
     :
     Hard:
     8:
     :
00001
10000
00100
01010
;
#NOTES:
     lights-cabinet:
     :
     Easy:
     1:
     :
10000000
;
)";

TEST(Simfile, OffsetTempoChangeStopAndRowCharacters) {
  std::string error;
  const auto song = readChartFile("Songs/Copper Lanterns/lanterns.sm", kSm, error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->format, "sm");
  EXPECT_EQ(song->title, "Copper Lanterns");
  EXPECT_EQ(song->artist, "The Tidewater Five");
  EXPECT_EQ(song->audio, std::vector<std::string>{"lanterns.ogg"});
  EXPECT_EQ(song->cover, "lanterns-bg.png");
  EXPECT_DOUBLE_EQ(song->previewSeconds, 31.5);
  ASSERT_EQ(song->charts.size(), 2u);
  const auto& easy = song->charts[0];
  EXPECT_EQ(easy.name, "Easy");
  EXPECT_EQ(easy.rank, kRankEasy);
  EXPECT_EQ(easy.keys, 4);
  EXPECT_EQ(easy.meter, 3);
  // Measure 1's hold head sits on the stop's beat: it is due before the stop. Its tail, the
  // mine and the fake are not notes; the lift and the roll head are. Measure 2 has eight rows
  // at 240 BPM (0.125 s each) from 2.75 + 2 = 4.75 s; measure 3 twelve rows (triplets), one
  // of them of the wrong width.
  expectNotes(easy,
              {{0.25, 0},
               {0.75, 1},
               {1.25, 2},
               {1.75, 3},
               {2.25, 0},
               {4.875, 0},
               {4.875, 3},
               {5.0, 0},
               {5.125, 0},
               {4.75 + (12 + 4.0 / 12 - 8) * 0.25, 1},
               {6.0, 2}},
              "Easy");
  // The pump chart: five columns, the same timing.
  const auto& pump = song->charts[1];
  EXPECT_EQ(pump.keys, 5);
  EXPECT_EQ(pump.rank, kRankHard);
  expectNotes(pump, {{0.25, 4}, {0.75, 0}, {1.25, 2}, {1.75, 1}, {1.75, 3}}, "pump");
  // The cabinet lights and the bad row are said, not silently lost.
  std::string warnings;
  for (const auto& w : song->warnings) warnings += w + "|";
  EXPECT_NE(warnings.find("lights-cabinet"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("1 rows of the wrong width"), std::string::npos) << warnings;
}

// 60 BPM (a beat a second) and no offset; a half-second delay before beat 2's row; beats 4 to
// 6 warped over. The second chart has a tempo and an offset of its own (a beat 0 one second
// late) and keeps the song's delay and warp.
const char* kSsc = R"(#VERSION:0.83;
#TITLE:Salt Road;
#ARTIST:Ines Varga;
#MUSIC:salt road.opus;
#JACKET:jacket.png;
#BANNER:banner.png;
#OFFSET:0;
#BPMS:0=60;
#DELAYS:2=0.5;
#WARPS:4=2;
#NOTEDATA:;
#STEPSTYPE:dance-single;
#DIFFICULTY:Medium;
#METER:5;
#NOTES:
1000
0100
0010
0001
,
1000
0100
0010
0001
;
#NOTEDATA:;
#CHARTNAME:Quick Salt;
#STEPSTYPE:dance-single;
#DIFFICULTY:Edit;
#METER:11;
#OFFSET:-1;
#BPMS:0=120;
#NOTES:
1000
0100
0010
0001
,
1000
0100
0010
0001
;
)";

TEST(Simfile, SscDelayWarpAndPerChartTiming) {
  std::string error;
  const auto song = readChartFile("salt.ssc", kSsc, error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->format, "ssc");
  EXPECT_EQ(song->audio, std::vector<std::string>{"salt road.opus"});
  EXPECT_EQ(song->cover, "jacket.png");
  ASSERT_EQ(song->charts.size(), 2u);
  // The delay comes before beat 2's row; beats 4 and 5 lie in the warp and give no notes;
  // beat 6, the warp's end, comes right after beat 4's time.
  expectNotes(song->charts[0], {{0, 0}, {1, 1}, {2.5, 2}, {3.5, 3}, {4.5, 2}, {5.5, 3}}, "Medium");
  EXPECT_EQ(song->charts[1].name, "Quick Salt");
  EXPECT_EQ(song->charts[1].rank, kRankChallenge);  // an edit rated 11
  expectNotes(song->charts[1], {{1, 0}, {1.5, 1}, {2.5, 2}, {3, 3}, {3.5, 2}, {4, 3}},
              "per-chart timing");
}

std::string simfile(const std::string& timing, const std::string& rows) {
  return "#TITLE:Broken;\n#MUSIC:a.ogg;\n" + timing + "\n#NOTES:dance-single::Hard:7::\n" + rows +
         ";\n";
}

std::string denseRows() {
  std::string rows;
  for (int measure = 0; measure < 140; ++measure) {
    for (int r = 0; r < 192; ++r) rows += "1111\n";
    rows += ",\n";
  }
  return rows;
}

TEST(Simfile, BrokenFilesAreRefusedWithOneLine) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"no notes", simfile("#BPMS:0=120;", "0000\n0000\n0000\n0000\n"), "has no notes"},
      {"only mines and tails", simfile("#BPMS:0=120;", "M000\n3000\n0000\n0F00\n"), "has no notes"},
      {"no charts", "#TITLE:Nothing;\n#BPMS:0=120;\n", "no charts"},
      {"no tempo", simfile("", "1000\n"), "no tempo"},
      {"a negative tempo", simfile("#BPMS:0=120,4=-120;", "1000\n"), "-120 BPM"},
      {"an absurd tempo", simfile("#BPMS:0=1e9;", "1000\n"), "not playable"},
      {"a zero tempo", simfile("#BPMS:0=0;", "1000\n"), "not playable"},
      {"a stop of a billion seconds before every note",
       simfile("#BPMS:0=120;\n#STOPS:0=1000000000;", "0000\n1000\n"), "has no notes"},
      {"100,000 notes in a third of a second", simfile("#BPMS:0=100000;", denseRows()),
       "more than 100000 notes"},
      {"a thousand notes in a second",
       simfile("#BPMS:0=6000;", denseRows().substr(0, 5 * 1000 + 2)), "within one second"},
      {"a chart name that runs over lines",
       "#BPMS:0=120;\n#NOTES:dance-single::Hard\nHard\n:1::\n0000\n;\n",
       "chart \"Hard Hard\" has no notes"},
      {"binary junk", std::string("\x00\x01#\xff:\x80;", 7), "no charts"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(readChartFile("broken.sm", c.text, error)) << c.what;
    EXPECT_EQ(error.rfind("broken.sm: ", 0), 0u) << c.what << ": " << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.what;
  }
}

TEST(Simfile, WhatIsSoundInAPartlyBrokenFileIsRead) {
  // A huge stop pushes the later notes past any song's end; a negative stop and a timing entry
  // that does not parse are left out; the ';' after #BPMS is missing.
  const std::string text =
      simfile("#BPMS:0=120\n#STOPS:1=1000000000,0.5=-3,x=1;", "1000\n0100\n0010\n0001\n");
  std::string error;
  const auto song = readChartFile("partly.sm", text, error);
  ASSERT_TRUE(song) << error;
  expectNotes(song->charts[0], {{0, 0}, {0.5, 1}}, "partly");
  EXPECT_GE(song->warnings.size(), 3u);
}

}  // namespace
}  // namespace kes
