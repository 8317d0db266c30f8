// The calibration button's dialog: what it offers, which answers count and what they change.
#include "screens/calibra.hpp"

#include "platform/ini.hpp"
#include "screen_fixture.hpp"
#include "state/settings.hpp"

namespace kes::test {
namespace {

class CalibraTest : public ScreenTest {
 protected:
  void SetUp() override {
    open("rm_menu");
    clearFader();
  }
  Calibra& button() { return find<Calibra>(); }
  void answer(int id, bool ok, const std::string& text) {
    InputEvent e;
    e.type = InputEvent::Type::DialogResult;
    e.dialogId = id;
    e.ok = ok;
    e.text = text;
    host.frame({e});
  }
  std::string savedCalibration() {
    IniFile ini(dir / kSettingsFile);
    return ini.readString(kSettingsSection, "calibration", "(missing)");
  }
};

TEST_F(CalibraTest, OffersTheCurrentCalibrationAsItsDefaultText) {
  struct Case {
    double calibration;
    const char* text;
  } cases[] = {{60, "60"}, {144, "144"}, {60.5, "60.50"}, {59.994, "59.99"}, {0.126, "0.13"}};
  for (const Case& c : cases) {
    g().calibration = c.calibration;
    click(button());
    EXPECT_EQ(host.dialog.lastMessage, "FPS Game");
    EXPECT_EQ(host.dialog.lastDefault, c.text) << c.calibration;
  }
  // A huge whole value (only a development switch can set one) is shown with every one of its
  // digits; confirmed unchanged, it is refused like any value out of range.
  g().calibration = 1e70;
  click(button());
  EXPECT_EQ(host.dialog.lastDefault.size(), 71u);
  EXPECT_EQ(parseCalibration(host.dialog.lastDefault), std::nullopt);
}

TEST_F(CalibraTest, AConfirmedNumberBecomesTheCalibrationAndIsSaved) {
  click(button());
  answer(host.dialog.lastId(), true, "75.5");
  EXPECT_EQ(g().calibration, 75.5);
  EXPECT_EQ(savedCalibration(), "75.500000");
  click(button());
  answer(host.dialog.lastId(), true, " 120 ");
  EXPECT_EQ(g().calibration, 120);
  // Both ends of the range are accepted.
  const std::pair<const char*, double> bounds[] = {{"10", 10}, {"400", 400}, {"4e2", 400}};
  for (const auto& [text, value] : bounds) {
    click(button());
    answer(host.dialog.lastId(), true, text);
    EXPECT_EQ(g().calibration, value) << text;
  }
  EXPECT_EQ(savedCalibration(), "400.000000");
}

TEST_F(CalibraTest, AnythingButANumberInTheRangeChangesNothing) {
  // Out of the range: a clock that crawls (the pause menu out of reach) or runs away.
  const char* bad[] = {"",      "   ",   "abc", "0",      "-5",    "nan",    "inf",  "-inf",
                       "1e999", "12abc", "7,5", "0.0001", "9.999", "400.01", "1000", "1e300"};
  for (const char* text : bad) {
    click(button());
    answer(host.dialog.lastId(), true, text);
    EXPECT_EQ(g().calibration, 60) << '"' << text << '"';
  }
  click(button());
  answer(host.dialog.lastId(), false, "90");  // cancelled
  EXPECT_EQ(g().calibration, 60);
  EXPECT_EQ(savedCalibration(), "60.000000");
}

TEST_F(CalibraTest, OnlyTheLatestRequestsAnswerCounts) {
  click(button());
  const int first = host.dialog.lastId();
  click(button());
  const int second = host.dialog.lastId();
  ASSERT_NE(first, second);
  answer(first, true, "30");
  EXPECT_EQ(g().calibration, 60);
  answer(second, true, "90");
  EXPECT_EQ(g().calibration, 90);
}

TEST_F(CalibraTest, TheDialogOpensOnEveryLeftReleaseEvenWhileTheGateIsShut) {
  g().negrito = 1;
  host.frames(3);
  ASSERT_FALSE(gateOpen(host.scene()));
  click(button());
  EXPECT_TRUE(host.dialog.anyOpen());
  EXPECT_EQ(button().bounce.paso, 0);  // no bounce behind the fade
  // A right click opens nothing.
  const int before = host.dialog.lastId();
  const Point p = screenPos(button());
  host.frame(
      {rightEvent(InputEvent::Type::RightDown, p), rightEvent(InputEvent::Type::RightUp, p)});
  EXPECT_EQ(host.dialog.lastId(), before);
}

}  // namespace
}  // namespace kes::test
