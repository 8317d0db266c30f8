// Reading real numbers: the C-library reader (the browser build's) must agree with
// std::from_chars, number for number and on where it stops.
#include "platform/numbers.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kes {
namespace {

TEST(ParseDouble, AgreesWithFromCharsOnValueEndAndError) {
  const std::vector<std::string> cases = {
      "0",
      "12",
      "-3.5",
      "0.25",
      ".5",
      "5.",
      "1e3",
      "1E-2",
      "2.5e+1",
      "1e",
      "1e+",
      "-",
      "",
      "+1",
      " 1",
      "abc",
      "1.2.3",
      "12abc",
      "inf",
      "-Infinity",
      "nan",
      "nan(x1)",
      "nan(",
      "0x10",
      "1e400",
      "-1e400",
      "007",
      "1,5",
      "3.14159265358979323846",
      "-0",
  };
  for (const std::string& s : cases) {
    // No case parses to -777, so a reader that writes its output on failure shows up.
    double want = -777, got = -777;
    const auto a = std::from_chars(s.data(), s.data() + s.size(), want);
    const auto b = parseDoubleByStrtod(s.data(), s.data() + s.size(), got);
    EXPECT_EQ(a.ec, b.ec) << '"' << s << '"';
    // Where reading stopped is compared only on success, as offsets into the same string. A failed
    // case such as "1e400" is held to its error code and an untouched value.
    if (a.ec == std::errc{}) {
      EXPECT_EQ(a.ptr - s.data(), b.ptr - s.data()) << '"' << s << '"';
      // NaN is unequal even to itself, so EXPECT_EQ would fail on a correct read.
      if (std::isnan(want)) {
        EXPECT_TRUE(std::isnan(got)) << s;
      } else {
        EXPECT_EQ(want, got) << '"' << s << '"';
        // For "-0", 0 == -0 holds, so only the sign bit tells them apart.
        EXPECT_EQ(std::signbit(want), std::signbit(got)) << s;
      }
    } else {
      EXPECT_EQ(got, -777) << "a failed read leaves the value alone: \"" << s << '"';
    }
  }
}

TEST(ParseDouble, ReadsOnlyUpToTheEndGiven) {
  const std::string s = "12345";
  double v = 0;
  // More digits follow the given end, so reading on to the string's terminator would give 12345.
  const auto r = parseDoubleByStrtod(s.data(), s.data() + 2, v);
  EXPECT_EQ(r.ec, std::errc{});
  EXPECT_EQ(r.ptr, s.data() + 2);
  EXPECT_EQ(v, 12);
}

}  // namespace
}  // namespace kes
