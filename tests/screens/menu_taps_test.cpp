// The trace's takes_taps through a walk of the menus by taps: true exactly while a tap would act,
// false from the very frame a tap is taken until the next screen is
// clear, and nothing outside the menus.
#include "game/trace.hpp"
#include "screen_fixture.hpp"
#include "screens/fader/obj_negro.hpp"
#include "screens/obj_button.hpp"
#include "screens/obj_flecha.hpp"
#include "screens/obj_portadas.hpp"

namespace kes::test {
namespace {

class MenuTapsTest : public ScreenTest {
 protected:
  nlohmann::ordered_json takesTaps() {
    const TraceSource src{host.game(), {}, 1, {}, std::nullopt};
    return traceField(src, "takes_taps");
  }
  // Frames until the screen takes taps again, each frame on `scene` until then not taking them.
  int framesUntilTaps(const std::string& scene, int limit) {
    for (int i = 1; i <= limit; ++i) {
      host.frame();
      if (host.scene().name() == scene && takesTaps() == true) return i;
      EXPECT_EQ(takesTaps(), false) << "frame " << i << " on " << host.scene().name();
    }
    return 0;
  }
};

TEST_F(MenuTapsTest, TrueExactlyWhileATapWouldAct) {
  open("rm_valores");
  host.frame();
  EXPECT_EQ(takesTaps(), true);
  // The splash fades on by itself once tapped: no tap may land on it again.
  host.frame({pointerDown(360, 800), pointerUp(360, 800)});
  EXPECT_EQ(takesTaps(), false);
  EXPECT_EQ(framesUntilTaps("rm_Albunes", 100), 70);  // 50 frames of fade, 20 to clear
  EXPECT_EQ(find<obj_negro>().alpha, 0);

  // An arrow: no taps from the frame it is tapped until its change has come and cleared.
  const int album = g().Albun;
  click(find<obj_flecha>("frame", 1));
  EXPECT_EQ(takesTaps(), false);
  EXPECT_EQ(framesUntilTaps("rm_Albunes", 100), 59);  // the change at 40, clear 20 later
  EXPECT_NE(g().Albun, album);

  g().Albun = 1;
  click(find<obj_portadas_2>());
  EXPECT_EQ(takesTaps(), false);
  EXPECT_EQ(framesUntilTaps("rm_menu", 100), 40);  // 20 frames to black, 20 to clear

  // The difficulty button acts a frame later and holds nothing up.
  const std::string before = g().dificultad;
  click(find<obj_button>("buton", obj_button::kDifficulty));
  host.frame();
  EXPECT_NE(g().dificultad, before);
  EXPECT_EQ(takesTaps(), true);

  click(find<obj_portadas>());
  EXPECT_EQ(takesTaps(), false);
  for (int i = 0; i < 100 && host.scene().name() == "rm_menu"; ++i) host.frame();
  ASSERT_EQ(host.scene().name(), "Niveles");
  EXPECT_TRUE(takesTaps().is_null());
}

}  // namespace
}  // namespace kes::test
