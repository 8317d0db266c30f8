// How the game reads a chart: Tablaturas fills the level controller's arrays, and the
// level controller's reading turns entries into notes.
#include <gtest/gtest.h>

#include "charts/builtin.hpp"
#include "charts/chart_check.hpp"
#include "tests/charts/chart_builder.hpp"

namespace kes {
namespace {

using test::chartOf;

// Level 1 has 382 entries, so the arrays hold 383 elements and the last entry sits at index 382.
TEST(Tablaturas, FillsEntriesFromOneWithIndexZeroEmpty) {
  std::vector<std::string> alarm, nota;
  Tablaturas(1, alarm, nota);
  ASSERT_EQ(alarm.size(), 383u);
  ASSERT_EQ(nota.size(), 383u);
  EXPECT_EQ(alarm[0], "");
  EXPECT_EQ(nota[0], "");
  EXPECT_EQ(alarm[1], "11.000000");
  EXPECT_EQ(alarm[382], "4710.000000");
  EXPECT_EQ(nota[382], "6.000000");
}

TEST(Tablaturas, ReplacesWhatTheArraysHeldAndIsTheSameEveryTime) {
  // The arrays start with unequal lengths and old text, so anything appended to them instead of
  // replaced would show in the size.
  std::vector<std::string> alarm{"x", "y"}, nota{"z"};
  Tablaturas(10, alarm, nota);
  std::vector<std::string> alarm2, nota2;
  Tablaturas(10, alarm2, nota2);
  EXPECT_EQ(alarm.size(), 2752u);
  EXPECT_EQ(alarm, alarm2);
  EXPECT_EQ(nota, nota2);
  EXPECT_EQ(alarm[0], "");
}

// The arrays are not even cleared, so a caller that passes a bad level goes on with whatever they
// held.
TEST(Tablaturas, LevelsOutsideOneToTenFillNothing) {
  for (int level : {0, -1, 11, 1000}) {
    std::vector<std::string> alarm{"kept"}, nota{"kept"};
    Tablaturas(level, alarm, nota);
    EXPECT_EQ(alarm, std::vector<std::string>{"kept"}) << level;
    EXPECT_EQ(nota, std::vector<std::string>{"kept"}) << level;
  }
}

TEST(ChartReading, StartsAtEntryOneAndIgnoresIndexZero) {
  auto c = chartOf({{"10.000000", "2.000000"}, {"20.000000", "6.000000"}});
  // Index 0 gets a valid time and code here, so a reader that began there would return two notes.
  c.Alarm_[0] = "5.000000";
  c.Nota_[0] = "1.000000";
  const auto notes = readChartNotes(c.Alarm_, c.Nota_);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].entry, 1u);
  EXPECT_EQ(notes[0].time, 10.0);
  EXPECT_EQ(notes[0].lane, 2);
}

// The marker is the first entry, so the playable note behind it must not be reached.
TEST(ChartReading, EndMarkerMakesNoNoteAndStopsTheReading) {
  const auto c = chartOf({{"10.000000", "6.000000"}, {"20.000000", "1.000000"}});
  EXPECT_TRUE(readChartNotes(c.Alarm_, c.Nota_).empty());
}

TEST(ChartReading, OnlyTheExactSixDecimalTextsAreLaneCodes) {
  const auto c = chartOf({{"1.000000", "1"},
                          {"2.000000", "1.0"},
                          {"3.000000", " 1.000000"},
                          {"4.000000", "01.000000"},
                          {"5.000000", "7.000000"},
                          {"6.000000", "6.0"},
                          {"7.000000", "5.000000"},
                          {"8.000000", "6.000000"}});
  const auto notes = readChartNotes(c.Alarm_, c.Nota_);
  // Entries with other texts are skipped without ending the reading, and "6.0" is no end marker.
  // The note keeps its place in the chart, 7, although it is the first one returned.
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].entry, 7u);
  EXPECT_EQ(notes[0].lane, 5);
}

TEST(ChartReading, ChartWithoutEndMarkerStopsAtItsLastEntry) {
  auto c = chartOf({{"10.000000", "1.000000"}, {"11.000000", "2.000000"}});
  const auto notes = readChartNotes(c.Alarm_, c.Nota_);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_EQ(notes[1].time, 11.0);
  // Arrays of unequal length: nothing past the shorter one is read.
  c.Nota_.push_back("3.000000");
  // Nota_ now has four elements and Alarm_ three, so the added code has no time and makes no note.
  EXPECT_EQ(readChartNotes(c.Alarm_, c.Nota_).size(), 2u);
}

// The reader sets no smallest gap: any two rising times give two notes, however close.
TEST(ChartReading, NotesOneTickApartBothCount) {
  const auto c =
      chartOf({{"100.000000", "1.000000"}, {"101.000000", "5.000000"}, {"200.000000", "6.000000"}});
  EXPECT_EQ(readChartNotes(c.Alarm_, c.Nota_).size(), 2u);
}

TEST(ChartNumber, ReadsPlainNumbersOnly) {
  EXPECT_EQ(chartNumber("4710.000000"), 4710.0);
  EXPECT_EQ(chartNumber("0.5"), 0.5);
  EXPECT_EQ(chartNumber("-3"), -3.0);
  // Several of these, such as "1e5", "inf" and " 1", are numbers to the C library's strtod, so a
  // plain call to it would not be strict enough here.
  for (const char* bad : {"", "abc", "1e5", "inf", "nan", "1.2.3", " 1", "1 ", "+", "."}) {
    EXPECT_FALSE(chartNumber(bad)) << bad;
  }
}

TEST(SixDecimal, AcceptsOnlyTheWholeNumberForm) {
  EXPECT_TRUE(isSixDecimal("11.000000"));
  EXPECT_TRUE(isSixDecimal("0.000000"));
  // Narrower than chartNumber: a sign, a leading zero, a fraction or any other count of decimals
  // is refused, so each whole number has exactly one accepted text.
  for (const char* bad : {"11", "11.0", "11.0000000", "011.000000", "-1.000000", "1.000001",
                          ".000000", "1,000000", "+1.000000"}) {
    EXPECT_FALSE(isSixDecimal(bad)) << bad;
  }
  // The writing side gives the same form that isSixDecimal accepts.
  EXPECT_EQ(sixDecimalText(4710), "4710.000000");
}

}  // namespace
}  // namespace kes
