// Importing a recorder file as a level's chart, and the chart tool's commands.
#include "charts/import.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "charts/chart_check.hpp"
#include "charts/generator.hpp"
#include "tests/charts/chart_builder.hpp"

namespace kes {
namespace {

using test::chartOf;

// The false turns fixing off. Cutting the chart after its first end marker happens even so,
// because it is reported as a change and not refused as an error.
TEST(Import, KeepsEntriesUpToTheFirstEndMarkerAndSaysWhatItDropped) {
  const auto r = importRecording(chartOf({{"10.000000", "1.000000"},
                                          {"20.000000", "2.000000"},
                                          {"90.000000", "6.000000"},
                                          {"95.000000", "3.000000"},
                                          {"99.000000", "6.000000"}}),
                                 false);
  ASSERT_TRUE(r.ok) << r.error;
  // entries() leaves out the empty index 0, so the third and last entry is Alarm_[3].
  EXPECT_EQ(r.chart.entries(), 3u);
  EXPECT_EQ(r.chart.Alarm_[3], "90.000000");
  // Both dropped entries share one message that gives their range.
  ASSERT_EQ(r.changes.size(), 1u);
  EXPECT_NE(r.changes[0].find("entries 4 to 5 dropped"), std::string::npos) << r.changes[0];
}

// Each case breaks the chart in one way that fixing could repair, and without the flag each must
// be refused with the offending entry named.
TEST(Import, RefusesABrokenChartWithoutFix) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> entries;
    const char* message;
  };
  const Case cases[] = {
      {{{"10.000000", "1.000000"}, {"20.000000", "2.000000"}}, "no end marker"},
      {{{"30.000000", "1.000000"}, {"4.000000", "2.000000"}, {"50.000000", "6.000000"}},
       "entry 2: time 4 does not come after 30"},
      {{{"30.000000", "1.000000"}, {"30.000000", "2.000000"}, {"50.000000", "6.000000"}},
       "entry 2: time 30 does not come after 30"},
      {{{"30.000000", "9.000000"}, {"50.000000", "6.000000"}}, "entry 1: lane code"},
      {{{"30.000000", "1.000000"}, {"20.000000", "6.000000"}}, "entry 2: time 20"},
  };
  for (const Case& c : cases) {
    const auto r = importRecording(chartOf(c.entries), false);
    EXPECT_FALSE(r.ok);
    // The text may stand anywhere in the error, so an importer's own words around the rule's
    // message do not matter.
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
  }
}

TEST(Import, FixSortsDropsRepeatsAndEndsWithOneMarker) {
  // Taps recorded after a save restart at 1; the end marker is missing.
  const auto r = importRecording(chartOf({{"30.000000", "1.000000"},
                                          {"40.000000", "2.000000"},
                                          {"5.000000", "3.000000"},
                                          {"40.000000", "4.000000"},
                                          {"12.000000", "8.000000"}}),
                                 true);
  ASSERT_TRUE(r.ok) << r.error;
  const ChartStats s = chartStats(r.chart);
  EXPECT_TRUE(s.valid) << s.error;
  // Entry 5 goes first, as 8 is no lane code. The rest sort to 5, 30, 40, 40, and the second 40 is
  // dropped. The marker is then set 120 ticks after the last note: 40 + 120 = 160.
  EXPECT_EQ(r.chart.Alarm_,
            (std::vector<std::string>{"", "5.000000", "30.000000", "40.000000", "160.000000"}));
  // Of the two notes at 40 the one recorded first stays, so the code is 2 and not 4.
  EXPECT_EQ(r.chart.Nota_,
            (std::vector<std::string>{"", "3.000000", "1.000000", "2.000000", "6.000000"}));
  // The messages are joined because their order is not part of what is checked. The entry numbers
  // in them are places in the recording, before sorting.
  std::string all;
  for (const auto& c : r.changes) all += c + "\n";
  EXPECT_NE(all.find("entry 5: dropped, lane code 8.000000"), std::string::npos) << all;
  EXPECT_NE(all.find("sorted by time"), std::string::npos) << all;
  EXPECT_NE(all.find("entry 4: dropped, time 40 repeats entry 2"), std::string::npos) << all;
  EXPECT_NE(all.find("end marker added at 160"), std::string::npos) << all;
}

// The marker is the last entry, but its time of 10 lies before the last note. It is set anew at 50
// + 120 = 170, the same distance a missing marker gets.
TEST(Import, FixMovesAnEndMarkerThatComesBeforeTheLastNote) {
  const auto r = importRecording(
      chartOf({{"30.000000", "1.000000"}, {"50.000000", "2.000000"}, {"10.000000", "6.000000"}}),
      true);
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_EQ(r.chart.Alarm_.back(), "170.000000");
}

// The chart tool runs as a process of its own; the Windows cross build has no such tool.
#ifndef _WIN32
// Runs the chart tool; returns its exit code and fills its output.
int tool(const std::string& args, std::string& out) {
  // The command runs through a shell, which splits args at spaces. Standard error is folded into
  // the output so that tests can look for error messages there.
  const std::string cmd = std::string(KES_CHART_TOOL) + " " + args + " 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  // An exit code lies between 0 and 255, so -1 can never match a code that a test expects.
  if (!p) return -1;
  char buf[4096];
  // Emptied here so that a test can pass the same string to several runs.
  out.clear();
  while (std::size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // pclose waits for the tool and returns a wait status, not the exit code. A tool ended by a
  // signal has no exit code and is reported as -1.
  const int status = pclose(p);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Gives each test a directory of its own, named after the test and emptied before it runs. Nothing
// removes it afterwards, so the files of a failed test can be looked at.
class ChartTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(KES_BINARY_DIR) / "test-charts" /
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // Leftovers of an earlier run must go first: mkfifo and create_symlink fail when the name
    // already exists.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  std::string write(const std::string& name, const std::string& text) {
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before the tool is given the path.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  static std::string read(const std::string& path) {
    // A file that cannot be opened reads as an empty string, so a missing target shows up as a
    // failed comparison.
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_;
};

TEST_F(ChartTool, ImportRefusesBadFilesAndLeavesTheTargetAlone) {
  // The old content is the witness: any write to the target before the recording has been accepted
  // would change it.
  const std::string target = write("target.txt", "old chart\n");
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {"[2.txt]\nNota_[1] = 1.000000\n", "entry 1 has no Alarm_"},
      {"[2.txt]\nNota_[1] = 1.000000\nAlarm_[1] = 5.000000\nNota_[3] = 6.000000\nAlarm_[3] = "
       "9.000000\n",
       "entry 2 is missing"},
      {"[2.txt]\nNota_[1] = 1.0\nAlarm_[1] = 5.000000\n", "six-decimal"},
      {"[2.txt]\nNota_[1] = 1.000000\nAlarm_[1] = 50.000000\nNota_[2] = 6.000000\nAlarm_[2] = "
       "7.000000\n",
       "entry 2: time 7 does not come after 50"},
  };
  for (const auto& c : cases) {
    const std::string rec = write("rec.txt", c.text);
    std::string out;
    // Exit code 1 means the recording was at fault. The level out of range further down is a usage
    // error and gives 2.
    EXPECT_EQ(tool("import " + rec + " 1 --out " + target, out), 1) << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << out;
    EXPECT_EQ(read(target), "old chart\n");
  }
  std::string out;
  EXPECT_EQ(tool("import " + (dir_ / "missing.txt").string() + " 1 --out " + target, out), 1);
  EXPECT_NE(out.find("cannot open"), std::string::npos) << out;
  EXPECT_EQ(tool("import " + write("r.txt", "[2.txt]\n") + " 11 --out " + target, out), 2);
  EXPECT_NE(out.find("LEVEL"), std::string::npos) << out;
  EXPECT_EQ(read(target), "old chart\n");
}

const char* const kGoodRecording =
    "[2.txt]\nNota_[1] = 3.000000\nAlarm_[1] = 20.000000\nNota_[2] = 6.000000\n"
    "Alarm_[2] = 80.000000\n";

TEST_F(ChartTool, ImportOutReplacesOnlyRegularFilesAndWritesThroughLinks) {
  const std::string rec = write("2.txt", kGoodRecording);
  // The fifo has no reader, so a tool that opened it for writing would block and hang the test; it
  // has to look at the kind of file first.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  std::filesystem::create_directories(dir_ / "folder");
  // A relative link target is resolved from the link's own directory, so this points at the fifo
  // beside it.
  std::filesystem::create_symlink("fifo", dir_ / "link-to-fifo");
  for (const char* name : {"fifo", "folder", "link-to-fifo"}) {
    std::string out;
    EXPECT_EQ(tool("import " + rec + " 1 --out " + (dir_ / name).string(), out), 2) << name;
    EXPECT_NE(out.find("exists and is not a regular file"), std::string::npos) << out;
  }
  // Still a fifo, so the tool did not put a regular file in its place either.
  EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "fifo"));
  EXPECT_TRUE(std::filesystem::is_directory(dir_ / "folder"));

  write("chart.txt", "old chart\n");
  std::filesystem::create_symlink("chart.txt", dir_ / "link");
  std::string out;
  ASSERT_EQ(tool("import " + rec + " 1 --out " + (dir_ / "link").string(), out), 0) << out;
  // The link must survive while the file behind it gets the new chart; a file moved onto the
  // link's own name would fail here.
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link"));
  EXPECT_NE(read((dir_ / "chart.txt").string()).find("Alarm_[1] = 20.000000"), std::string::npos);
}

TEST_F(ChartTool, ImportWritesTheLevelsFileForm) {
  const std::string rec = write("2.txt",
                                "[2.txt]\nNota_[1] = 3.000000\nAlarm_[1] = 20.000000\n"
                                "Nota_[2] = 6.000000\nAlarm_[2] = 80.000000\n"
                                "Nota_[3] = 4.000000\nAlarm_[3] = 95.000000\n");
  const std::string target = (dir_ / "out.txt").string();
  std::string out;
  ASSERT_EQ(tool("import " + rec + " 2 --out " + target, out), 0) << out;
  EXPECT_NE(out.find("entries 3 to 3 dropped"), std::string::npos) << out;
  // The header names level 2's track file, 8.txt, and not the recording's 2.txt. Entries are
  // written from last to first, each with its code before its time.
  EXPECT_EQ(read(target),
            "[8.txt]\nNota_[2] = 6.000000\nAlarm_[2] = 80.000000\n"
            "Nota_[1] = 3.000000\nAlarm_[1] = 20.000000\n");
  // The recording and the target both end in .txt, so any other extension gives a stray file away.
  for (const auto& e : std::filesystem::directory_iterator(dir_))
    EXPECT_EQ(e.path().extension(), ".txt") << e.path();  // no temporary file left
}

TEST_F(ChartTool, RecordedLevelsAreListedOnceAndReadBack) {
  // A directory without a list means that no level is recorded; it is not an error.
  EXPECT_TRUE(recordedLevels(dir_).empty());
  std::string error;
  ASSERT_TRUE(markRecorded(dir_, 7, error)) << error;
  ASSERT_TRUE(markRecorded(dir_, 2, error)) << error;
  ASSERT_TRUE(markRecorded(dir_, 7, error)) << error;
  // The marks came as 7, 2, 7: the list is kept sorted and a level marked twice stands in it once.
  EXPECT_EQ(read((dir_ / "recorded.txt").string()), "2\n7\n");
  write("recorded.txt", "3\nzero\n11\n4.5\n9\n");
  // Lines that are not a whole level number from 1 to 10 are skipped one by one, and the good
  // lines after them still count.
  EXPECT_EQ(recordedLevels(dir_), (std::set<int>{3, 9}));
}

TEST_F(ChartTool, GenerateKeepsRecordedChartsUnlessForced) {
  write("recorded.txt", "1\n");
  // Level 1 plays track 2, so this is the file that generate would write.
  write("2.txt", "recorded by hand\n");
  std::string out;
  // Keeping a recorded chart counts as success, so the exit code is 0 although the file was left
  // alone.
  ASSERT_EQ(tool("generate --level 1 --out-dir " + dir_.string(), out), 0) << out;
  EXPECT_NE(out.find("recorded chart kept"), std::string::npos) << out;
  EXPECT_EQ(read((dir_ / "2.txt").string()), "recorded by hand\n");
  ASSERT_EQ(tool("generate --level 1 --force --out-dir " + dir_.string(), out), 0) << out;
  EXPECT_EQ(read((dir_ / "2.txt").string()),
            recorderText("2.txt", generateChart(*levelSong(1)).chart));
}

TEST_F(ChartTool, StatsPrintsOneJsonLinePerFileAndFailsOnBadOnes) {
  const std::string good = write("good.txt",
                                 "[2.txt]\nNota_[1] = 2.000000\nAlarm_[1] = 10.000000\n"
                                 "Nota_[2] = 2.000000\nAlarm_[2] = 14.000000\n"
                                 "Nota_[3] = 6.000000\nAlarm_[3] = 60.000000\n");
  const std::string bad = write("bad.txt", "[2.txt]\nNota_[1] = 2.000000\nNota_[1] = 2.000000\n");
  std::string out;
  // One bad file makes the exit code 1, but the good one still gets its line, and lines come in
  // the order of the arguments.
  EXPECT_EQ(tool("stats " + good + " " + bad, out), 1);
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  const auto j = nlohmann::json::parse(line);
  EXPECT_EQ(j["entries"], 3);
  EXPECT_EQ(j["codes"], nlohmann::json::parse("[0,2,0,0,0]"));
  // The marker stands at tick 60, and 60 ticks make a second.
  EXPECT_EQ(j["end_marker_s"], 1.0);
  // The only gap between notes is 14 - 10 = 4; the 46 ticks to the end marker are left out.
  EXPECT_EQ(j["median_gap"], 4.0);
  EXPECT_EQ(j["valid"], true);
  EXPECT_TRUE(j["error"].is_null());
  std::getline(lines, line);
  const auto k = nlohmann::json::parse(line);
  EXPECT_EQ(k["valid"], false);
  EXPECT_NE(k["error"].get<std::string>().find("duplicate key Nota_[1]"), std::string::npos);
}

TEST_F(ChartTool, CheckBuiltinPassesAndBadArgumentsFail) {
  std::string out;
  EXPECT_EQ(tool("check --builtin", out), 0) << out;
  // The track number and the entry count are those of the level table in builtin_test.cpp, so a
  // changed level 10 must be updated in both places.
  EXPECT_NE(out.find("level 10 (9.txt): valid, 2751 entries"), std::string::npos) << out;
  // Usage errors exit 2, with one line; a file that is not a valid chart exits 1.
  const struct {
    // A string and not a pointer, because some rows are put together at run time. One of them
    // writes a file of 5u << 20 = 5242880 bytes to pass the size limit.
    std::string args;
    int code;
    const char* message;
  } cases[] = {
      {"check", 2, "give chart files or --builtin"},
      {"frobnicate", 2, "kestrune-chart: "},
      {"import", 2, "RECORDER_FILE is required"},
      {"generate --level 0", 2, "--level"},
      {"render 11 x.wav", 2, "LEVEL"},
      {"check " + write("x.txt", std::string(5u << 20, 'x')), 1, "too large"},
      {"check " + dir_.string(), 1, "is not a regular file"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(tool(c.args, out), c.code) << c.args << ": " << out;
    EXPECT_NE(out.find(c.message), std::string::npos) << c.args << ": " << out;
  }
}

#endif  // _WIN32

}  // namespace
}  // namespace kes
