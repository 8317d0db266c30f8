/*
 * Feeds short scripts to parseScript and compares the parsed actions, or the error text, with what
 * is expected. A good script yields an object holding its actions in order; a bad one yields a
 * false result and fills the string passed by reference. The tests cover the arguments of the
 * actions, then the delay suffix, then refusals.
 */
#include <gtest/gtest.h>

#include "platform/types.hpp"
#include "tools/sim/script.hpp"

namespace kes::sim {
namespace {

TEST(Script, ParsesEveryAction) {
  std::string err;
  auto s = parseScript(
      "# a comment\n"
      "1 press A\n"
      "2 release ESCAPE   # trailing comment\n"
      "3 tap 360 800\n"
      "4 tapon obj_button buton=7\n"
      "5 holdon obj_pause_buttons 2\n"
      "6 slideoff\n"
      "7 dialog  120.5 \n"
      "8 dialog-cancel\n"
      "9 goto Niveles\n"
      "10 rdown 1 2\n"
      "\n"
      "11 ospause\n",
      err);
  ASSERT_TRUE(s) << err;
  ASSERT_EQ(s->actions.size(), 11u);
  EXPECT_EQ(s->actions[0].key, 65);
  EXPECT_EQ(s->actions[1].key, 27);
  EXPECT_EQ(s->actions[2].x, 360);
  EXPECT_EQ(s->actions[3].text, "obj_button");
  // With name=value after the object, the name lands in field and the number in value; a bare
  // number, as in the holdon line, lands in index.
  EXPECT_EQ(s->actions[3].field, "buton");
  EXPECT_EQ(s->actions[3].value, 7);
  EXPECT_EQ(s->actions[4].index, 2);
  EXPECT_EQ(s->actions[6].text, "120.5");
  EXPECT_EQ(s->actions[8].text, "Niveles");
  EXPECT_EQ(s->actions[10].frame, 11);
  EXPECT_EQ(s->actions[10].line, 13);
}

// A delivery delay, on any input action; dialog and goto take none (a dialog's answer is the
// rest of its line, "@" and all).
TEST(Script, DeliveryDelays) {
  std::string err;
  auto s = parseScript(
      "1 press J @-40ms\n2 tap 10 20 @-16.5ms\n3 release J\n4 tapon obj_button 1 @-0ms\n"
      "5 dialog 12 @-3ms\n",
      err);
  ASSERT_TRUE(s) << err;
  ASSERT_EQ(s->actions.size(), 5u);
  // The script writes the delay with a minus sign, yet it is stored positive: @-40ms gives 40.
  EXPECT_EQ(s->actions[0].lateMs, 40);
  EXPECT_EQ(s->actions[0].key, key::J);
  EXPECT_EQ(s->actions[1].lateMs, 16.5);
  EXPECT_EQ(s->actions[1].y, 20);
  EXPECT_EQ(s->actions[2].lateMs, 0);
  EXPECT_EQ(s->actions[3].lateMs, 0);
  // The suffix is not taken for an argument, so the 1 before it is still the index.
  EXPECT_EQ(s->actions[3].index, 1);
  EXPECT_EQ(s->actions[4].text, "12 @-3ms");
}

TEST(Script, BadLinesNameTheirLine) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"1 press A\nx press A\n", "line 2:"},
      {"0 press A\n", "line 1:"},
      {"1 jump\n", "line 1: unknown action \"jump\""},
      {"1 press Q\n", "line 1: unknown key \"Q\""},
      {"1 tap 3\n", "line 1:"},
      {"1 tap 3 nan\n", "line 1:"},
      {"1 tapon obj_x a=b\n", "line 1:"},
      {"1 slideoff now\n", "line 1:"},
      {"99999999999 press A\n", "line 1:"},
      {"5\n", "line 1: missing action"},
      {"1 press J @40ms\n", "line 1: a delivery delay is written @-Nms"},
      {"1 press J @-40\n", "line 1: a delivery delay"},
      {"1 press J @--4ms\n", "line 1: a delivery delay"},
      {"1 press J @-60001ms\n", "line 1: a delivery delay"},
      {"1 press J @-nanms\n", "line 1: a delivery delay"},
      {"1 press @-40ms\n", "line 1: press takes one key"},
  };
  for (const Case& c : cases) {
    std::string err;
    EXPECT_FALSE(parseScript(c.text, err)) << c.text;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(err.rfind(c.error, 0), 0u) << c.text << " -> " << err;
  }
}

}  // namespace
}  // namespace kes::sim
