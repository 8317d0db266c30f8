// Which chart plays on each difficulty, and how lanes fold onto the play lanes.
#include <gtest/gtest.h>

#include "songs/formats/formats.hpp"

namespace kes {
namespace {

// Checks the rules that turn an imported song's charts into three difficulties and its keys into
// play lanes. chooseCharts works on rank, meter, key count and optional picks by name, and returns
// a chart index per difficulty; parseChartPick makes such a pick from text. playLanes, playLane
// and foldedChart cover the folding of wide charts. The helper here makes a chart with a single
// note, because the choice tests look at the ratings and not at the notes.
ImportedChart chart(std::string name, int rank, double meter, int keys = 4) {
  return ImportedChart{std::move(name), rank, keys, meter, {{1.0, 0}}};
}

TEST(ChartChoice, EachDifficultyTakesItsRatedChart) {
  struct Case {
    const char* what;
    std::vector<ImportedChart> charts;
    // Indices into charts; -1 means that the difficulty has no chart.
    std::vector<int> expected;  // EASY, HARD, INSANE
  };
  // In the full set EASY takes index 1, Beginner, over the Easy chart of higher meter, and HARD
  // takes index 4, Hard, over Medium. In the mixed set the 7-key charts lose even with the highest
  // and lowest meters, 9 and 1.
  const Case cases[] = {
      {"a full set",
       {chart("Challenge", kRankChallenge, 12), chart("Beginner", kRankBeginner, 1),
        chart("Easy", kRankEasy, 3), chart("Medium", kRankMedium, 6), chart("Hard", kRankHard, 9)},
       {1, 4, 0}},
      {"no Challenge: INSANE takes the hardest, HARD the next rated Medium or Hard",
       {chart("Easy", kRankEasy, 2), chart("Medium", kRankMedium, 5), chart("Hard", kRankHard, 8)},
       {0, 1, 2}},
      {"one Hard chart plays on HARD and INSANE, none on EASY",
       {chart("Hard", kRankHard, 8)},
       {-1, 0, 0}},
      {"only easy charts: INSANE takes the harder, HARD none",
       {chart("Easy", kRankEasy, 3), chart("Beginner", kRankBeginner, 1)},
       {1, -1, 0}},
      {"two Challenge charts: the higher meter is INSANE, HARD keeps Hard",
       {chart("Hard", kRankHard, 9), chart("Edit", kRankChallenge, 14),
        chart("Challenge", kRankChallenge, 11)},
       {-1, 0, 1}},
      {"the 4-key charts are chosen over 7-key ones",
       {chart("7K Hard", kRankHard, 9, 7), chart("4K Easy", kRankEasy, 2),
        chart("4K Hard", kRankHard, 7), chart("7K Easy", kRankEasy, 1, 7)},
       {1, 2, 2}},
      {"only 7-key charts take part when there are no others",
       {chart("7K Hard", kRankHard, 9, 7), chart("7K Easy", kRankEasy, 1, 7)},
       {1, 0, 0}},
      {"no charts", {}, {-1, -1, -1}},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto chosen = chooseCharts(c.charts, {}, error);
    // An empty chart list also succeeds, with -1 three times; failure is kept for bad picks.
    ASSERT_TRUE(chosen) << c.what << ": " << error;
    EXPECT_EQ(*chosen, c.expected) << c.what;
  }
}

TEST(ChartChoice, APlayerPickOverridesByNameAndBadPicksAreRefused) {
  const std::vector<ImportedChart> charts = {chart("Easy", kRankEasy, 2),
                                             chart("Hard", kRankHard, 8),
                                             chart("Challenge", kRankChallenge, 11)};
  std::string error;
  // Both sides of a pick ignore letter case. INSANE gets Hard, index 1, and EASY gets Challenge,
  // index 2; HARD has no pick and keeps its rated chart, index 1, so one chart may serve two
  // difficulties.
  auto chosen = chooseCharts(charts, {{"insane", "HARD"}, {"EASY", "challenge"}}, error);
  ASSERT_TRUE(chosen) << error;
  EXPECT_EQ(*chosen, (std::vector<int>{2, 1, 1}));

  EXPECT_FALSE(chooseCharts(charts, {{"HARD", "Expert"}}, error));
  EXPECT_NE(error.find("Expert"), std::string::npos) << error;
  // The message lists the names that could have been picked.
  EXPECT_NE(error.find("Easy, Hard, Challenge"), std::string::npos) << error;
  EXPECT_FALSE(chooseCharts(charts, {{"MEDIUM", "Hard"}}, error));
  EXPECT_NE(error.find("MEDIUM"), std::string::npos) << error;
}

TEST(ChartChoice, PicksAreParsedFromTheCommandLineForm) {
  struct Case {
    const char* text;
    const char* difficulty;  // nullptr: refused
    const char* chart;
  };
  // The text splits at the first equals sign and both parts are trimmed, so a chart name may
  // itself contain one. The difficulty keeps the case it was typed in.
  const Case cases[] = {
      {"HARD=Expert", "HARD", "Expert"},
      {"insane = Lighthouse = Hard ", "insane", "Lighthouse = Hard"},
      {"MEDIUM=Hard", nullptr, nullptr},
      {"HARD=", nullptr, nullptr},
      {"HARD", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto pick = parseChartPick(c.text, error);
    if (!c.difficulty) {
      EXPECT_FALSE(pick) << c.text;
      EXPECT_NE(error.find("DIFFICULTY=NAME"), std::string::npos) << error;
      continue;
    }
    ASSERT_TRUE(pick) << c.text << ": " << error;
    EXPECT_EQ(pick->difficulty, c.difficulty);
    EXPECT_EQ(pick->chart, c.chart);
  }
}

TEST(LaneFolding, EveryKeyCountMapsByTheFixedRule) {
  struct Case {
    int keys;
    int lanes;
    std::vector<int> map;  // the play lane of each chart lane
  };
  // One key sits in the middle of three lanes and two keys take the outer ones. Six or more share
  // five lanes, and the lane numbers never fall from left to right, so a chart keeps its
  // direction.
  const Case cases[] = {
      {1, 3, {1}},
      {2, 3, {0, 2}},
      {3, 3, {0, 1, 2}},
      {4, 4, {0, 1, 2, 3}},
      {5, 5, {0, 1, 2, 3, 4}},
      {6, 5, {0, 1, 2, 2, 3, 4}},
      {7, 5, {0, 1, 1, 2, 3, 3, 4}},
      {8, 5, {0, 1, 1, 2, 2, 3, 3, 4}},
      {9, 5, {0, 1, 1, 2, 2, 2, 3, 3, 4}},
      {10, 5, {0, 0, 1, 1, 2, 2, 3, 3, 4, 4}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(playLanes(c.keys), c.lanes) << c.keys << " keys";
    std::vector<int> map;
    for (int lane = 0; lane < c.keys; ++lane) map.push_back(playLane(lane, c.keys));
    EXPECT_EQ(map, c.map) << c.keys << " keys";
  }
}

TEST(LaneFolding, FoldedChordsKeepOneNotePerLane) {
  // With seven keys, lanes 1 and 2 both fold to 1, lane 6 to 4 and lane 3 to 2. The chord at 1.0 s
  // therefore shrinks from three notes to two, and four notes become three.
  ImportedChart seven{"7K", kRankHard, 7, 0, {{1.0, 1}, {1.0, 2}, {1.0, 6}, {2.0, 3}}};
  const ImportedChart folded = foldedChart(seven);
  EXPECT_EQ(folded.keys, 5);
  ASSERT_EQ(folded.notes.size(), 3u);
  EXPECT_EQ(folded.notes[0].lane, 1);
  EXPECT_EQ(folded.notes[1].lane, 4);
  EXPECT_EQ(folded.notes[1].seconds, 1.0);
  EXPECT_EQ(folded.notes[2].lane, 2);
  EXPECT_EQ(folded.notes[2].seconds, 2.0);
}

}  // namespace
}  // namespace kes
