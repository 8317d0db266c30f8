// The strict reader of recorder files.
#include <gtest/gtest.h>

#include "charts/chart_text.hpp"
#include "tests/charts/chart_builder.hpp"

namespace kes {
namespace {

// Feeds short recorder texts to readRecorderText, whose result carries either a parsed file or an
// error string. The accepting tests look up Alarm_ and Nota_ strings by entry number, and one
// sends a chart through recorderText and back. The refusals are BadFile rows run by one
// parameterized test, which matches a piece of the error message.
TEST(RecorderFile, ReadsTheRecordersOwnOrderAndSpacing) {
  const auto r = readRecorderText(
      "[2.txt]\nNota_[2] = 6.000000\nAlarm_[2] = 40.000000\n"
      "Nota_[1] = 3.000000\nAlarm_[1] = 11.000000\n");
  ASSERT_TRUE(r.file) << r.error;
  EXPECT_EQ(r.file->section, "2.txt");
  EXPECT_EQ(r.file->chart.entries(), 2u);
  EXPECT_EQ(r.file->chart.Alarm_[1], "11.000000");
  EXPECT_EQ(r.file->chart.Nota_[2], "6.000000");
}

TEST(RecorderFile, ToleratesCrLfBomCommentsAndTightSpacing) {
  // EF BB BF is the UTF-8 byte order mark. Alarm_ comes before Nota_ here, so the order of the two
  // keys within an entry must not matter.
  const auto r = readRecorderText(
      "\xEF\xBB\xBF; saved by the recorder\r\n[9.txt]\r\n\r\nAlarm_[1]=5.000000\r\n"
      "Nota_[1]=6.000000\r\n");
  ASSERT_TRUE(r.file) << r.error;
  EXPECT_EQ(r.file->chart.Nota_[1], "6.000000");
}

TEST(RecorderFile, WritingAndReadingAgainGivesTheSameChart) {
  const auto chart = test::chartOf(
      {{"8.000000", "1.000000"}, {"16.000000", "5.000000"}, {"99.000000", "6.000000"}});
  // chartOf takes pairs of time and lane: the last pair, 99 and 6, becomes Alarm_[3] and Nota_[3].
  // The writer starts from the highest entry, so entry 3 leads the text.
  const std::string text = recorderText("8.txt", chart);
  EXPECT_TRUE(text.starts_with("[8.txt]\nNota_[3] = 6.000000\nAlarm_[3] = 99.000000\n"));
  const auto r = readRecorderText(text);
  ASSERT_TRUE(r.file) << r.error;
  EXPECT_EQ(r.file->chart.Alarm_, chart.Alarm_);
  EXPECT_EQ(r.file->chart.Nota_, chart.Nota_);
}

struct BadFile {
  const char* what;
  std::string text;
  const char* message;  // part of the error
};

class RecorderFileErrors : public ::testing::TestWithParam<BadFile> {};

TEST_P(RecorderFileErrors, NamesTheProblem) {
  const auto r = readRecorderText(GetParam().text);
  EXPECT_FALSE(r.file);
  EXPECT_NE(r.error.find(GetParam().message), std::string::npos) << r.error;
}

const std::string kHead = "[2.txt]\n";
const std::string kOne = "Nota_[1] = 1.000000\nAlarm_[1] = 10.000000\n";

// The huge row puts kMaxRecorderFileBytes semicolons after an 8-byte head, so it is 8 bytes over
// the constant. The 23-digit index fits no 64-bit integer and must still get the same message as
// 100001.
INSTANTIATE_TEST_SUITE_P(
    Table, RecorderFileErrors,
    ::testing::Values(
        BadFile{"empty", "", "no section"},
        BadFile{"no section", kOne, "line 1: key before any section"},
        BadFile{"lane without time", kHead + "Nota_[1] = 1.000000\n", "entry 1 has no Alarm_"},
        BadFile{"time without lane", kHead + "Alarm_[1] = 1.000000\n", "entry 1 has no Nota_"},
        BadFile{"hole", kHead + kOne + "Nota_[3] = 6.000000\nAlarm_[3] = 20.000000\n",
                "entry 2 is missing"},
        BadFile{"starts at 2", kHead + "Nota_[2] = 6.000000\nAlarm_[2] = 20.000000\n",
                "entry 1 is missing"},
        BadFile{"entry 0", kHead + "Nota_[0] = 6.000000\n", "entries start at 1"},
        BadFile{"non-numeric time", kHead + "Nota_[1] = 1.000000\nAlarm_[1] = soon\n",
                "line 3: Alarm_[1] = \"soon\" is not a whole number"},
        BadFile{"short form", kHead + "Nota_[1] = 1\nAlarm_[1] = 10.000000\n",
                "line 2: Nota_[1] = \"1\""},
        BadFile{"fraction", kHead + "Nota_[1] = 1.000000\nAlarm_[1] = 10.500000\n",
                "Alarm_[1] = \"10.500000\""},
        BadFile{"negative", kHead + "Nota_[1] = 1.000000\nAlarm_[1] = -10.000000\n",
                "Alarm_[1] = \"-10.000000\""},
        BadFile{"duplicate key", kHead + kOne + "Alarm_[1] = 12.000000\n",
                "line 4: duplicate key Alarm_[1] (first on line 3)"},
        BadFile{"unknown key", kHead + kOne + "Speed = 1.000000\n", "unexpected key \"Speed\""},
        BadFile{"leading zero index", kHead + "Nota_[01] = 1.000000\n", "unexpected key"},
        BadFile{"two sections", kHead + kOne + "[3.txt]\n", "a second section"},
        BadFile{"not a key line", kHead + "hello\n", "line 2: not a key = value line"},
        BadFile{"unclosed section", "[2.txt\n", "unclosed section"},
        BadFile{"index too high", kHead + "Nota_[100001] = 1.000000\n", "entry number above"},
        BadFile{"index beyond any number", kHead + "Nota_[99999999999999999999999] = 1.000000\n",
                "entry number above"},
        BadFile{"huge file", kHead + std::string(kMaxRecorderFileBytes, ';'), "file too large"}),
    [](const auto& info) {
      // gtest takes letters, digits and underscores in these names and needs them unique. "no
      // section" becomes no_section, so two labels that differ only in punctuation would collide.
      std::string name;
      for (char c : std::string(info.param.what)) name += std::isalnum(c) ? c : '_';
      return name;
    });

TEST(RecorderFile, MissingFileIsAnError) {
  const auto r = readRecorderFile("/nonexistent/kestrune/2.txt");
  EXPECT_FALSE(r.file);
  EXPECT_NE(r.error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace kes
