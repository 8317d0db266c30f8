// The game's own recorder files as song charts: ticks of 1/60 s, lane codes 1-5, the end marker.
#include <gtest/gtest.h>

#include "songs/formats/formats.hpp"

namespace kes {
namespace {

// Entries are followed by index, not by their place in the text: entry 5, the end marker with code
// 6, is written first, yet entries 1 to 4 still become notes.
TEST(RecorderChart, TicksBecomeSecondsAndTheEndMarkerStopsTheChart) {
  const std::string text =
      "[7.txt]\n"
      "Nota_[5]=6.000000\nAlarm_[5]=300.000000\n"
      "Nota_[1]=1.000000\nAlarm_[1]=30.000000\n"
      "Nota_[2]=5.000000\nAlarm_[2]=90.000000\n"
      "Nota_[3]=3.000000\nAlarm_[3]=150.000000\n"
      "Nota_[4]=2.000000\nAlarm_[4]=150.000000\n";
  std::string error;
  const auto song = readChartFile("7.txt", text, error);
  ASSERT_TRUE(song) << error;
  EXPECT_EQ(song->format, "recorder");
  ASSERT_EQ(song->charts.size(), 1u);
  const auto& chart = song->charts[0];
  EXPECT_EQ(chart.keys, 5);
  // Seconds are ticks / 60 and lanes are code - 1, so 90 ticks with code 5 gives {1.5, 4}. Entries
  // 3 and 4 share tick 150 and come out in lane order, 1 before 2.
  const std::vector<std::pair<double, int>> expected = {{0.5, 0}, {1.5, 4}, {2.5, 1}, {2.5, 2}};
  ASSERT_EQ(chart.notes.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_DOUBLE_EQ(chart.notes[i].seconds, expected[i].first) << i;
    EXPECT_EQ(chart.notes[i].lane, expected[i].second) << i;
  }
}

// In the second case the marker is entry 1, so no note comes before it.
TEST(RecorderChart, BrokenOrEmptyFilesAreRefused) {
  const char* cases[] = {
      "not a recorder file at all",
      "[1.txt]\nNota_[1]=6.000000\nAlarm_[1]=10.000000\n",  // only the end marker
  };
  for (const char* text : cases) {
    std::string error;
    EXPECT_FALSE(readChartFile("1.txt", text, error)) << text;
    EXPECT_EQ(error.rfind("1.txt: ", 0), 0u) << error;
  }
}

}  // namespace
}  // namespace kes
