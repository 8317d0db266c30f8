// Inputs the fuzzers found, kept so the faults they showed stay fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/ini.hpp"
#include "screens/calibra.hpp"

namespace kes {
namespace {

using Contents = std::map<std::string, std::map<std::string, std::string>>;

Contents contentsOf(const IniFile& f) {
  Contents c;
  for (const std::string& s : f.sections())
    for (const std::string& k : f.keys(s)) c[s][k] = f.readString(s, k, "?");
  std::erase_if(c, [](const auto& s) { return s.second.empty(); });
  return c;
}

struct IniFinding {
  const char* name;
  std::string text;
  Contents expected;
};

void PrintTo(const IniFinding& f, std::ostream* os) { *os << f.name; }

class IniFindings : public ::testing::TestWithParam<IniFinding> {};

// Each input reads as expected, and written back key by key it reads the same again.
TEST_P(IniFindings, ReadAsExpectedAndSurviveRewrite) {
  const IniFinding& c = GetParam();
  auto dir = std::filesystem::temp_directory_path() /
             ("kes-stress-ini-" +
              std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + c.name);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "in.ini", std::ios::binary) << c.text;
  Contents first = contentsOf(IniFile(dir / "in.ini"));
  EXPECT_EQ(first, c.expected);
  {
    IniFile out(dir / "out.ini");
    for (const auto& [s, keys] : first)
      for (const auto& [k, v] : keys) out.writeString(s, k, v);
    ASSERT_TRUE(out.close());
  }
  EXPECT_EQ(contentsOf(IniFile(dir / "out.ini")), first);
  std::filesystem::remove_all(dir);
}

const std::string kMark = "\xEF\xBB\xBF";

INSTANTIATE_TEST_SUITE_P(
    Fuzzed, IniFindings,
    ::testing::Values(
        // An unclosed header took the next lines, line breaks and all, as its name.
        IniFinding{"OpenHeader",
                   "[2.tx00000\nNota_[1] = 3.000000\nAlarm_[1] = 12.000000\n",
                   {{"2.tx00000", {{"Nota_[1]", "3.000000"}, {"Alarm_[1]", "12.000000"}}}}},
        IniFinding{"OpenHeaderWithCarriageReturn",
                   "[a]\nx=1\n[b\rkey=2]\n",
                   {{"a", {{"x", "1"}}}, {"b", {{"key", "2]"}}}}},
        IniFinding{"OpenHeaderAfterMark", kMark + "[[2.txt\nk = 1\n", {{"[2.txt", {{"k", "1"}}}}},
        // A mark inside the file became part of a key that could not be written back.
        IniFinding{"MarkStartsALine",
                   "top = 1\n" + kMark + "; k=v\n  " + kMark + "=\n[s]\n" + kMark + "x = 2\n",
                   {{"", {{"top", "1"}}}, {"s", {{"x", "2"}}}}},
        // Removing one mark joined its neighbours into another.
        IniFinding{
            "MarkInsideMark", "\x01=\xEF\xBB" + kMark + "\xBF" + "ep\n", {{"", {{"\x01", "ep"}}}}},
        // A first key beginning with the bytes of a UTF-16 mark, written first, made the file
        // read back as UTF-16 and lose every key.
        IniFinding{"WideMarkStartsAKey",
                   "s[\r\n\xFE\xFF\xFF]3\x0F"
                   "key=valua\r\n\xFFs]",
                   {{"",
                     {{"\xFE\xFF\xFF]3\x0F"
                       "key",
                       "valua"}}}}},
        IniFinding{"WideMarkStartsAKeyLittleEndian",
                   "\xFF\xFEk = 1\n[s]\nx = 2\n",
                   {{"", {{"\xFF\xFEk", "1"}}}, {"s", {{"x", "2"}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The calibration dialog opens with the current value as its text; confirming it unchanged must
// keep the calibration: the text reads back as the same value to the two decimals shown, or is
// refused (a refused entry changes nothing). Values of 1e63 and up were shown cut to 63 digits.
TEST(CalibrationFinding, ConfirmingTheShownTextKeepsTheCalibration) {
  for (double v : {60.0, 59.996, 0.001, 123456789.0, 1e62, 1e63, 7.7777777777777774e+83, 1e300}) {
    const std::string shown = calibrationText(v);
    const std::optional<double> again = parseCalibration(shown);
    if (again) {
      EXPECT_NEAR(*again, v, 0.005 + 1e-9 * v) << "shown as \"" << shown << "\"";
    }
  }
}

}  // namespace
}  // namespace kes
