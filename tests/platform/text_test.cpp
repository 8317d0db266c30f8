// The shared trim and NAME=VALUE splitter.
#include <gtest/gtest.h>

#include "platform/text.hpp"

namespace kes {
namespace {

TEST(Text, TrimDropsSpacesTabsAndLineEndsAroundOnly) {
  EXPECT_EQ(trim("  a b\t\r\n"), "a b");
  EXPECT_EQ(trim("\r\n\t "), "");
  EXPECT_EQ(trim(""), "");
  EXPECT_EQ(trim("x"), "x");
}

TEST(Text, SplitNameValueAtTheFirstEquals) {
  struct Case {
    const char* text;
    bool ok;
    const char* name;
    const char* value;
  };
  for (const Case& c :
       {Case{"creador=1", true, "creador", "1"}, Case{"url=a=b", true, "url", "a=b"},
        Case{"empty=", true, "empty", ""}, Case{"=1", false, "", ""}, Case{"none", false, "", ""},
        Case{"", false, "", ""}}) {
    // A value may be empty but a name may not, so "empty=" splits and "=1" gives nothing. In
    // "url=a=b" the second equals sign stays in the value.
    const auto nv = splitNameValue(c.text);
    ASSERT_EQ(nv.has_value(), c.ok) << c.text;
    // The check above has passed, so no result here is an expected refusal with no pair to read.
    if (!nv) continue;
    EXPECT_EQ(nv->first, c.name) << c.text;
    EXPECT_EQ(nv->second, c.value) << c.text;
  }
}

}  // namespace
}  // namespace kes
