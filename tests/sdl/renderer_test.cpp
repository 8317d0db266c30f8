// The renderer on a software surface: where sprites land, turns, flips, tints, bars, text.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "game/scenes.hpp"
#include "platform/png.hpp"
#include "platform/sdl/screenshot.hpp"
#include "tests/support/data_dir.hpp"

namespace kes {
namespace {

const Color kBlue{0, 0, 255};

// Test pictures: a sprite whose left half is red and right half blue shows every flip.
const SpriteInfo sprHalves{"t_halves", 10, 10, 1, 0, 0, 0, 0, 10, 10};
const SpriteInfo sprWhite{"t_white", 10, 10, 1, 5, 5, 0, 0, 10, 10};
const SpriteInfo sprStick{"t_stick", 20, 4, 1, 0, 2, 0, 0, 20, 4};
const SpriteInfo sprFrames{"t_frames", 4, 4, 2, 0, 0, 0, 0, 4, 4};
const SpriteInfo sprColumns{"t_columns", 2, 4, 1, 1, 0, 0, 0, 2, 4};  // red column, blue column

Image testPicture(const SpriteInfo& s) {
  Image img;
  img.width = s.width * s.frames;
  img.height = s.height;
  img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      Color c = kWhite;
      if (&s == &sprHalves) c = x < 5 ? kRed : kBlue;
      if (&s == &sprFrames) c = x < 4 ? kRed : kGreen;
      if (&s == &sprColumns) c = x < 1 ? kRed : kBlue;
      std::uint8_t* p = &img.rgba[(static_cast<std::size_t>(y) * img.width + x) * 4];
      p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
    }
  return img;
}

class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RendererSettings s;
    s.sprites = testPicture;
    s.assetDir = assetDir;
#ifdef KES_TEST_FONT_DIR
    s.downHillFontFile = KES_TEST_FONT_DIR "/Down_Hill.otf";
    s.defaultFontFile = KES_TEST_FONT_DIR "/Default.ttf";
#endif
    off = std::make_unique<OffscreenRenderer>(720, 1600, s);
    ASSERT_TRUE(off->ok()) << SDL_GetError();
  }
  Color at(int x, int y) const {
    SDL_Color c = off->pixel(x, y);
    return {c.r, c.g, c.b};
  }
  std::string assetDir;
  std::unique_ptr<OffscreenRenderer> off;
  DrawList list;
};

bool near(Color a, Color b, int tol = 3) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}
::testing::AssertionResult colorNear(const char* ae, const char*, Color a, Color e) {
  if (near(a, e)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << ae << " = (" << int(a.r) << "," << int(a.g) << "," << int(a.b) << "), expected ("
         << int(e.r) << "," << int(e.g) << "," << int(e.b) << ")";
}
#define EXPECT_COLOR(actual, expected) EXPECT_PRED_FORMAT2(colorNear, actual, expected)

TEST_F(RendererTest, BackgroundFillsTheScreen) {
  list.background = Color{10, 20, 30};
  off->render(list);
  EXPECT_COLOR(at(0, 0), (Color{10, 20, 30}));
  EXPECT_COLOR(at(719, 1599), (Color{10, 20, 30}));
}

TEST_F(RendererTest, SpritesLandWhereTheViewMapsThem) {
  // Unturned view centred away from the room's middle: room (100, 1200) shows 400 px higher.
  list.view.cy = 1200;
  list.sprite(&sprWhite, 0, 100, 1200);
  list.setLayer(Layer::Screen);
  list.sprite(&sprWhite, 0, 600, 100);  // the screen layer ignores the view
  off->render(list);
  EXPECT_COLOR(at(100, 800), kWhite);
  EXPECT_COLOR(at(96, 796), kWhite);  // origin (5,5): the box is 95..105
  EXPECT_COLOR(at(93, 800), kBlack);
  EXPECT_COLOR(at(107, 800), kBlack);
  EXPECT_COLOR(at(600, 100), kWhite);
}

struct FlipCase {
  const char* name;
  Layer layer;
  double viewAngle, xscale, yscale;
  bool redOnLeft;  // where the picture's red half shows
};

class FlipTest : public RendererTest, public ::testing::WithParamInterface<FlipCase> {};

TEST_P(FlipTest, HalvesShowOnTheExpectedSide) {
  const FlipCase& c = GetParam();
  list.view.angle = c.viewAngle;
  list.setLayer(c.layer);
  // Picture centred on screen point (360, 800) whatever the scale's sign.
  // (The half-turn shows the picture with both scales negated.)
  bool turned = c.layer == Layer::World && c.viewAngle == 180;
  double ex = turned ? -c.xscale : c.xscale, ey = turned ? -c.yscale : c.yscale;
  double x = 360 - 10 * ex / 2, y = 800 - 10 * ey / 2;
  if (turned) x = 720 - x, y = 1600 - y;
  list.sprite(&sprHalves, 0, x, y, c.xscale, c.yscale);
  off->render(list);
  EXPECT_COLOR(at(357, 800), c.redOnLeft ? kRed : kBlue) << c.name;
  EXPECT_COLOR(at(363, 800), c.redOnLeft ? kBlue : kRed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlipTest,
    ::testing::Values(FlipCase{"plain", Layer::World, 0, 1, 1, true},
                      FlipCase{"negative xscale", Layer::Screen, 0, -1, 1, false},
                      FlipCase{"negative yscale keeps sides", Layer::Screen, 0, 1, -1, true},
                      FlipCase{"half-turn view mirrors", Layer::World, 180, 1, 1, false},
                      FlipCase{"half-turn with both scales negated", Layer::World, 180, -1, -1,
                               true},
                      FlipCase{"screen layer is not turned", Layer::Screen, 180, 1, 1, true},
                      FlipCase{"scaled up", Layer::Screen, 0, 2, 2, true}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(RendererTest, HalfTurnMovesSpritesToTheMirroredPoint) {
  list.view.angle = 180;
  list.view.cy = 5000;
  // Room (100, 5300) is (720 - 100, 800 - 300) on screen.
  list.sprite(&sprWhite, 0, 100, 5300);
  off->render(list);
  EXPECT_COLOR(at(620, 500), kWhite);
  EXPECT_COLOR(at(100, 1100), kBlack);
}

TEST_F(RendererTest, SpriteStretchedFarPastTheScreenShowsItsColumns) {
  // A divider-like sprite 4 px tall stretched to 4000 px, in both views.
  list.sprite(&sprColumns, 0, 300, -100, 4, 1000);
  list.view.angle = 0;
  off->render(list);
  for (int y : {0, 800, 1599}) {
    EXPECT_COLOR(at(297, y), kRed);
    EXPECT_COLOR(at(302, y), kBlue);
    EXPECT_COLOR(at(306, y), kBlack);
  }
  list.clear();
  list.view.angle = 180;  // shows at x 720 - 300, mirrored: blue on the left
  list.sprite(&sprColumns, 0, 300, -100, 4, 1000);
  off->render(list);
  EXPECT_COLOR(at(417, 800), kBlue);
  EXPECT_COLOR(at(422, 800), kRed);
  EXPECT_COLOR(at(410, 800), kBlack);
}

TEST_F(RendererTest, AngleTurnsCounterClockwise) {
  list.setLayer(Layer::Screen);
  list.sprite(&sprStick, 0, 300, 300, 1, 1,
              90);  // a 20 px stick pointing right, turned to point up
  off->render(list);
  EXPECT_COLOR(at(300, 290), kWhite);
  EXPECT_COLOR(at(310, 300), kBlack);
  EXPECT_COLOR(at(300, 310), kBlack);
}

TEST_F(RendererTest, TintAlphaAndFrame) {
  list.setLayer(Layer::Screen);
  list.sprite(&sprWhite, 0, 100, 100, 1, 1, 0, Color{255, 128, 0});
  list.sprite(&sprWhite, 0, 200, 100, 1, 1, 0, kWhite, 0.5);
  list.sprite(&sprFrames, 1, 300, 100);
  list.sprite(&sprFrames, 0, 320, 100);
  off->render(list);
  EXPECT_COLOR(at(100, 100), (Color{255, 128, 0}));
  EXPECT_COLOR(at(200, 100), (Color{128, 128, 128}));
  EXPECT_COLOR(at(301, 101), kGreen);
  EXPECT_COLOR(at(321, 101), kRed);
}

struct BarCase {
  double amount;
  int fillEnd;  // first x past the fill
  Color fill;
};

TEST_F(RendererTest, BarFillsByAmountAndBlendsItsColour) {
  const BarCase cases[] = {
      {25, 35, Color{191, 64, 0}},
      {100, 110, kGreen},
      {150, 110, kGreen},  // never past the full width
  };
  for (const BarCase& c : cases) {
    list.clear();
    list.setLayer(Layer::Screen);
    list.bar(10, 105, 110, 117, c.amount, Color{128, 128, 128}, kRed, kGreen, true);
    off->render(list);
    SCOPED_TRACE(c.amount);
    EXPECT_COLOR(at(12, 111), c.fill);
    EXPECT_COLOR(at(c.fillEnd - 2, 111), c.fill);
    if (c.fillEnd < 110) {
      EXPECT_COLOR(at(c.fillEnd + 2, 111), (Color{128, 128, 128}));
    }
    EXPECT_COLOR(at(10, 111), kBlack);  // border
    EXPECT_COLOR(at(60, 105), kBlack);
    EXPECT_COLOR(at(60, 121), kBlack);  // outside
  }
  list.clear();
  list.setLayer(Layer::Screen);
  list.bar(10, 105, 110, 117, -20, Color{128, 128, 128}, kRed, kGreen, false);
  off->render(list);
  EXPECT_COLOR(at(12, 111), (Color{128, 128, 128}));  // negative: empty
}

TEST_F(RendererTest, RectsFillOrOutline) {
  list.setLayer(Layer::Screen);
  list.rect(100, 100, 200, 150, kYellow, 1, false);
  list.rect(300, 100, 400, 150, kYellow, 1, true);
  off->render(list);
  EXPECT_COLOR(at(150, 125), kYellow);
  EXPECT_COLOR(at(350, 125), kBlack);
  EXPECT_COLOR(at(300, 125), kYellow);
}

// Columns and rows that hold ink of the given colour.
struct Ink {
  int left = 100000, right = -1, top = 100000, bottom = -1;
  std::vector<bool> rows;
};
Ink inkOf(const OffscreenRenderer& off, Color c, int x0 = 0, int x1 = 720) {
  Ink ink;
  ink.rows.assign(1600, false);
  for (int y = 0; y < 1600; ++y)
    for (int x = x0; x < x1; ++x) {
      SDL_Color p = off.pixel(x, y);
      if (near(Color{p.r, p.g, p.b}, c, 40)) {
        ink.left = std::min(ink.left, x), ink.right = std::max(ink.right, x);
        ink.top = std::min(ink.top, y), ink.bottom = std::max(ink.bottom, y);
        ink.rows[y] = true;
      }
    }
  return ink;
}

TEST_F(RendererTest, TextIsAlignedAndSplitIntoLines) {
  list.setLayer(Layer::Screen);
  list.state.font = Font::Down_Hill;
  list.state.color = kYellow;
  list.state.halign = HAlign::Center;
  list.state.valign = VAlign::Middle;
  list.text(360, 800, "HOH#HOH", 0.5, 0.5);
  off->render(list);
  Ink ink = inkOf(*off, kYellow);
  ASSERT_GE(ink.right, 0) << "no text drawn; font " << off->renderer().fontFile(Font::Down_Hill);
  EXPECT_NEAR((ink.left + ink.right) / 2.0, 360, 4);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, 800, 12);
  // Two lines: a gap of empty rows between two runs of ink.
  int runs = 0;
  for (int y = 1; y < 1600; ++y)
    if (ink.rows[y] && !ink.rows[y - 1]) ++runs;
  EXPECT_EQ(runs, 2);

  list.clear();  // a fresh pen: set it again
  list.setLayer(Layer::Screen);
  list.state.font = Font::Down_Hill;
  list.state.color = kYellow;
  list.state.halign = HAlign::Right;
  list.state.valign = VAlign::Bottom;
  list.text(500, 400, "HOH", 0.5, 0.5);
  off->render(list);
  Ink r = inkOf(*off, kYellow);
  EXPECT_LE(r.right, 500);
  EXPECT_GE(r.right, 490);
  EXPECT_LE(r.bottom, 400);
}

TEST_F(RendererTest, BaseSizeFitsTheGameTexts) {
  Point title = off->renderer().textSize(Font::Down_Hill, "The Kestrune by Morrowgale Games");
  EXPECT_NEAR(title.x * 0.4, 560, 60);
  // The widest line of the game, the completion banner's heading at 0.9, fits the screen.
  Point banner = off->renderer().textSize(Font::Down_Hill, "LEVEL COMPLETED!");
  EXPECT_LT(banner.x * 0.9, 700);
  Point score = off->renderer().textSize(Font::Down_Hill, "8888888888");
  EXPECT_LT(score.x * 0.85, 680);
  EXPECT_GT(score.x * 0.85, 300);
}

TEST(RendererAssets, PngInTheAssetFolderReplacesTheDrawnSprite) {
  auto dir = test::freshDataDir("kes-renderer-png-");
  std::filesystem::create_directories(dir);
  Image green{10, 10, {}};
  for (int i = 0; i < 100; ++i) green.rgba.insert(green.rgba.end(), {0, 200, 100, 255});
  ASSERT_TRUE(writePng((dir / "t_white.png").string(), green));
  RendererSettings rs;
  rs.sprites = testPicture;
  rs.assetDir = dir.string();
  OffscreenRenderer off(720, 1600, rs);
  DrawList list;
  list.sprite(&sprWhite, 0, 100, 100);
  list.sprite(&sprHalves, 0, 300, 300);  // no PNG: drawn as usual
  off.render(list);
  SDL_Color p = off.pixel(100, 100);
  EXPECT_EQ(p.g, 200);
  EXPECT_EQ(p.b, 100);
  EXPECT_EQ(off.pixel(301, 301).r, 255);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

TEST(Screenshot, WritesTheScreenAsPngWithoutADisplay) {
  auto dir = test::freshDataDir("kes-screenshot-");
  std::filesystem::create_directories(dir);
  DrawList list;
  list.background = Color{30, 60, 90};
  list.setLayer(Layer::Screen);
  list.rect(0, 0, 100, 100, kYellow, 1, false);
  const std::string path = (dir / "shot.png").string();
  ASSERT_TRUE(renderScreenshot(list, path, "", gameSpriteSource()));
  std::string why;
  const std::optional<Image> back = readPng(path, &why);
  ASSERT_TRUE(back) << why;
  EXPECT_EQ(back->width, 720);
  EXPECT_EQ(back->height, 1600);
  auto px = [&](int x, int y) {
    const auto* p = back->rgba.data() + (static_cast<std::size_t>(y) * back->width + x) * 4;
    return Color{p[0], p[1], p[2]};
  };
  EXPECT_EQ(px(50, 50), kYellow);
  EXPECT_EQ(px(700, 1500), (Color{30, 60, 90}));
  EXPECT_FALSE(
      renderScreenshot(list, (dir / "no such folder" / "x.png").string(), "", gameSpriteSource()));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace kes

namespace kes {
namespace {

// Sprites painted ahead on the painter's thread: until a picture is painted its sprite is left
// out of the frame (the frame is not held up), then it is drawn like any other.
TEST(RendererPaintAhead, ASpriteShowsOnceItsPictureIsPainted) {
  std::mutex m;
  std::condition_variable cv;
  bool open = false;
  RendererSettings s;
  s.sprites = [&](const SpriteInfo& info) {
    std::unique_lock<std::mutex> lock(m);
    cv.wait(lock, [&] { return open; });
    return testPicture(info);
  };
  OffscreenRenderer off(720, 1600, s);
  ASSERT_TRUE(off.ok()) << SDL_GetError();
  const SpriteInfo* order[] = {&sprWhite};
  off.renderer().paintAhead(order);
  DrawList list;
  list.background = Color{10, 20, 30};
  list.view.cx = 360;
  list.view.cy = 800;
  list.sprite(&sprWhite, 0, 360, 800);
  off.render(list);  // returns although the painter is held up
  EXPECT_EQ(off.pixel(360, 800).b, 30);
  {
    std::lock_guard<std::mutex> lock(m);
    open = true;
  }
  cv.notify_all();
  while (off.renderer().paintedWaiting() == 0) std::this_thread::yield();
  off.render(list);
  EXPECT_EQ(off.pixel(360, 800).b, 255);
  EXPECT_EQ(off.renderer().paintedWaiting(), 0u);  // taken into a texture
}

// A strip too big to hold whole is painted a frame at a time, only the frames drawn: on the
// painter's thread when there is one (the frame shows once painted), at once when there is not.
TEST(RendererByFrame, PaintsOnlyTheFramesDrawn) {
  // Three frames of 800 x 800: 7.7 MB as a strip.
  static const SpriteInfo big{"t_big_strip", 800, 800, 3, 400, 400, 0, 0, 800, 800};
  static_assert(800u * 800 * 3 * 4 > Renderer::kByFrameBytes);
  const Color frameColour[] = {kRed, kGreen, kBlue};
  for (bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "painted ahead" : "painted when drawn");
    std::mutex m;
    std::vector<int> framesPainted;
    int stripsPainted = 0;
    RendererSettings s;
    s.sprites = [&](const SpriteInfo& info) {
      std::lock_guard<std::mutex> lock(m);
      if (&info == &big) ++stripsPainted;
      return testPicture(info);
    };
    s.frames = [&](const SpriteInfo& info, int frame) {
      {
        std::lock_guard<std::mutex> lock(m);
        framesPainted.push_back(frame);
      }
      Image img;
      img.width = info.width;
      img.height = info.height;
      img.rgba.resize(static_cast<std::size_t>(img.width) * img.height * 4, 255);
      const Color c = frameColour[frame];
      for (std::size_t i = 0; i < img.rgba.size(); i += 4)
        img.rgba[i] = c.r, img.rgba[i + 1] = c.g, img.rgba[i + 2] = c.b;
      return img;
    };
    OffscreenRenderer off(720, 1600, s);
    ASSERT_TRUE(off.ok()) << SDL_GetError();
    const SpriteInfo* order[] = {&big, &sprWhite};
    if (ahead) off.renderer().paintAhead(order);
    for (int frame : {2, 0}) {
      DrawList list;
      list.background = Color{10, 20, 30};
      list.view.cx = 360;
      list.view.cy = 800;
      list.sprite(&big, frame, 360, 800);
      Color seen{10, 20, 30};
      // Painted ahead, the frame shows a few pictures later; drawn at once otherwise.
      for (int tries = 0; tries < 2000 && seen == Color{10, 20, 30}; ++tries) {
        off.render(list);
        const SDL_Color c = off.pixel(360, 800);
        seen = Color{c.r, c.g, c.b};
        if (!ahead) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      EXPECT_EQ(seen, frameColour[frame]) << "frame " << frame;
    }
    std::lock_guard<std::mutex> lock(m);
    EXPECT_EQ(framesPainted, (std::vector<int>{2, 0}));  // each once; frame 1 never
    EXPECT_EQ(stripsPainted, 0);
  }
}

// Made a picture at a time (a browser spreads them over its frames): each sprite once, each
// frame of a strip painted frame by frame once, in order, and nothing again afterwards.
TEST(RendererPreload, MakesOnePictureAStepAndEachOnce) {
  static const SpriteInfo big{"t_big_steps", 800, 800, 3, 400, 400, 0, 0, 800, 800};
  std::vector<std::string> made;
  RendererSettings s;
  s.sprites = [&](const SpriteInfo& info) {
    made.push_back(info.name);
    return testPicture(info);
  };
  s.frames = [&](const SpriteInfo& info, int frame) {
    made.push_back(std::string(info.name) + "#" + std::to_string(frame));
    Image img;
    img.width = info.width;
    img.height = info.height;
    img.rgba.assign(static_cast<std::size_t>(img.width) * img.height * 4, 255);
    return img;
  };
  OffscreenRenderer off(720, 1600, s);
  ASSERT_TRUE(off.ok()) << SDL_GetError();
  const SpriteInfo* order[] = {&sprWhite, nullptr, &big, &sprFrames, &sprWhite};
  Renderer::PreloadCursor at;
  std::vector<std::size_t> madeAfterStep;
  while (off.renderer().preloadNext(order, at)) madeAfterStep.push_back(made.size());
  const std::vector<std::string> expected = {"t_white", "t_big_steps#0", "t_big_steps#1",
                                             "t_big_steps#2", "t_frames"};
  EXPECT_EQ(made, expected);
  // One picture a step; the last step finds the repeated sprite made already.
  EXPECT_EQ(madeAfterStep, (std::vector<std::size_t>{1, 2, 3, 4, 5, 5}));
  EXPECT_FALSE(off.renderer().preloadNext(order, at));
  off.renderer().preload(order);
  EXPECT_EQ(made, expected);
}

// A software renderer keeps scaled, faded copies of what it draws again and again, within a
// budget: a fade of a large picture through every step would otherwise keep all of them.
TEST(RendererScaledCopies, StayWithinTheirBudgetThroughAFade) {
  static const SpriteInfo big{"t_big", 1000, 1000, 1, 0, 0, 0, 0, 1000, 1000};
  RendererSettings s;
  s.sprites = [](const SpriteInfo& info) {  // stripes: a picture of one colour is drawn as a box
    Image img;
    img.width = info.width;
    img.height = info.height;
    img.rgba.assign(static_cast<std::size_t>(img.width) * img.height * 4, 255);
    for (std::size_t i = 0; i < img.rgba.size(); i += 8) img.rgba[i] = 0;
    return img;
  };
  OffscreenRenderer off(720, 1600, s);
  ASSERT_TRUE(off.ok()) << SDL_GetError();
  std::size_t most = 0;
  // 32 fade steps at three sizes: 96 copies of 1.4 to 2.6 MB, far over the budget.
  for (int step = 1; step <= 32; ++step) {
    for (double scale : {0.6, 0.7, 0.8}) {
      DrawList list;
      list.view.cx = 360;
      list.view.cy = 800;
      list.sprite(&big, 0, 0, 0, scale, scale, 0, kWhite, step / 32.0);
      off.render(list);
      most = std::max(most, off.renderer().scaledBytes());
    }
  }
  EXPECT_GT(most, 0u);  // copies are kept
  EXPECT_LE(most, Renderer::kScaledBudget);
}

}  // namespace
}  // namespace kes
