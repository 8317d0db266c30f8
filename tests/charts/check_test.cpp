// The four validity rules and the figures of a chart.
#include <gtest/gtest.h>

#include "charts/chart_check.hpp"
#include "tests/charts/chart_builder.hpp"

namespace kes {
namespace {

using test::chartOf;

// Six entries give five notes: the end marker counts as an entry but appears neither in the code
// counts nor as the last note.
TEST(ChartStats, FiguresOfAValidChart) {
  const auto s = chartStats(chartOf({{"10.000000", "1.000000"},
                                     {"13.000000", "3.000000"},
                                     {"20.000000", "3.000000"},
                                     {"30.000000", "5.000000"},
                                     {"31.000000", "2.000000"},
                                     {"150.000000", "6.000000"}}));
  EXPECT_TRUE(s.valid) << s.error;
  EXPECT_EQ(s.entries, 6);
  EXPECT_EQ(s.firstTime, 10);
  EXPECT_EQ(s.lastNote, 31);
  EXPECT_EQ(s.endMarker, 150);
  // The array is copied into a vector so that one comparison covers all five counts and a failure
  // prints them together.
  EXPECT_EQ((std::vector<long>(s.codes, s.codes + 5)), (std::vector<long>{1, 1, 2, 0, 1}));
  EXPECT_EQ(s.smallestGap, 1);
  // Gaps 3, 7, 10, 1 (the end marker left out): the mean of the middle two, 3 and 7.
  EXPECT_EQ(s.medianGap, 5.0);
}

// The gaps between notes are 2, 10 and 3, which sort to 2, 3, 10. The 75 ticks to the end marker
// stay out; with them the median would be 6.5.
TEST(ChartStats, OddGapCountTakesTheMiddleGap) {
  const auto s = chartStats(chartOf({{"0.000000", "1.000000"},
                                     {"2.000000", "2.000000"},
                                     {"12.000000", "3.000000"},
                                     {"15.000000", "4.000000"},
                                     {"90.000000", "6.000000"}}));
  EXPECT_TRUE(s.valid) << s.error;
  EXPECT_EQ(s.medianGap, 3.0);
}

// Figures that need a note, or two, are left empty rather than set to 0, so callers must test them
// before use.
TEST(ChartStats, AChartOfOnlyTheEndMarkerIsValidWithoutGaps) {
  const auto s = chartStats(chartOf({{"40.000000", "6.000000"}}));
  EXPECT_TRUE(s.valid) << s.error;
  EXPECT_FALSE(s.smallestGap);
  EXPECT_FALSE(s.medianGap);
  EXPECT_FALSE(s.lastNote);
}

// A chart that breaks a rule. what becomes part of the test's name, so it must be unique in the
// table, and message is the beginning of the expected error, not all of it.
struct BadChart {
  const char* what;
  std::vector<std::pair<std::string, std::string>> entries;
  const char* message;
};

// Carries no state of its own; it lets each BadChart row run and fail as a separate test.
class ChartRules : public ::testing::TestWithParam<BadChart> {};

TEST_P(ChartRules, NameTheFirstOffendingEntry) {
  const auto s = chartStats(chartOf(GetParam().entries));
  EXPECT_FALSE(s.valid);
  // rfind with position 0 can match only at the very start, so this is a starts-with test. It lets
  // rows stop before the part of the message they do not care about.
  EXPECT_EQ(s.error.rfind(GetParam().message, 0), 0u) << s.error;
}

// Most rows break a rule in one place. "early end marker" has markers at entries 2 and 3 and
// expects entry 2 to be named, and "missing time" puts a good entry first to show that the number
// is the offender's, counted from 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ChartRules,
    ::testing::Values(
        BadChart{"empty", {}, "the chart has no entries"},
        BadChart{"missing time",
                 {{"1.000000", "1.000000"}, {"", "1.000000"}, {"9.000000", "6.000000"}},
                 "entry 2 lacks its time"},
        BadChart{"missing code",
                 {{"1.000000", ""}, {"9.000000", "6.000000"}},
                 "entry 1 lacks its lane code"},
        BadChart{"no end marker",
                 {{"1.000000", "1.000000"}, {"2.000000", "2.000000"}},
                 "the last entry 2 is not the end marker"},
        BadChart{"early end marker",
                 {{"1.000000", "1.000000"}, {"2.000000", "6.000000"}, {"3.000000", "6.000000"}},
                 "entry 2 is an end marker before the last entry 3"},
        BadChart{"equal times",
                 {{"5.000000", "1.000000"}, {"5.000000", "2.000000"}, {"9.000000", "6.000000"}},
                 "entry 2: time 5 does not come after 5"},
        BadChart{"falling times",
                 {{"5.000000", "1.000000"}, {"4.000000", "2.000000"}, {"9.000000", "6.000000"}},
                 "entry 2: time 4 does not come after 5"},
        BadChart{"end marker too early",
                 {{"5.000000", "1.000000"}, {"3.000000", "6.000000"}},
                 "entry 2: time 3 does not come after 5"},
        BadChart{"fractional time",
                 {{"5.500000", "1.000000"}, {"9.000000", "6.000000"}},
                 "entry 1: time \"5.500000\" is not a whole number"},
        BadChart{"short lane code",
                 {{"5.000000", "1"}, {"9.000000", "6.000000"}},
                 "entry 1: lane code \"1\" is not one of"},
        BadChart{"lane code 0",
                 {{"5.000000", "0.000000"}, {"9.000000", "6.000000"}},
                 "entry 1: lane code \"0.000000\""},
        BadChart{"lane code 7",
                 {{"5.000000", "7.000000"}, {"9.000000", "6.000000"}},
                 "entry 1: lane code \"7.000000\""}),
    [](const auto& info) {
      // GoogleTest allows only letters, digits and underscores here, so "lane code 0" becomes
      // lane_code_0. Two rows that differ only in punctuation would end up with the same name.
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(LaneCode, ExactTextsOnly) {
  EXPECT_EQ(laneCode("1.000000"), 1);
  // The end marker's 6 is accepted as a code too; telling it from a lane is left to the caller.
  EXPECT_EQ(laneCode("6.000000"), 6);
  EXPECT_FALSE(laneCode("1"));
  EXPECT_FALSE(laneCode("1.0"));
  EXPECT_FALSE(laneCode("7.000000"));
}

}  // namespace
}  // namespace kes
