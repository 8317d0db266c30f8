#include <algorithm>
#include <atomic>
#include <cstddef>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "assets/art.hpp"
#include "assets/art/style.hpp"

namespace kes {
namespace {

using Recipe = void (*)(art::Canvas&, int);

// What the float canvases of the frames being drawn at once may take together.
constexpr std::size_t kCanvasBudget = 20u << 20;

struct Entry {
  std::string_view name;
  Recipe draw;
};

template <void (*F)(art::Canvas&)>
void single(art::Canvas& cv, int) {
  F(cv);
}

void negro(art::Canvas& cv, int) { cv.clear({0, 0, 0, 1}); }

constexpr Entry kRecipes[] = {
    {"spr_linea", single<art::drawLinea>},
    {"spr_linea_2", single<art::drawLinea2>},
    {"spr_ojo", single<art::drawOjo>},
    {"spr_background", art::drawBackground},
    {"spr_divisor", single<art::drawDivisor>},
    {"spr_nota", single<art::drawNota>},
    {"spr_bala", single<art::drawBala>},
    {"spr_sms", art::drawSms},
    {"spr_sms_2", art::drawSms2},
    {"spr_touch_tecla", single<art::drawTouchTecla>},
    {"spr_vida", single<art::drawVida>},
    {"spr_negro", negro},
    {"spr_pause", single<art::drawPause>},
    {"spr_pause_buttons", single<art::drawPauseButtons>},
    {"spr_button", art::drawButton},
    {"spr_gamemodes", art::drawGamemodes},
    {"spr_calibra", single<art::drawCalibra>},
    {"spr_flecha", art::drawFlecha},
    {"spr_deco_gamemode_2", single<art::drawDecoGamemode2>},
    {"spr_esquina", single<art::drawEsquina>},
    {"spr_portadas", art::drawPortada},
    {"spr_portadas_2", art::drawPortada2},
    {"spr_logo", single<art::drawLogo>},
    {"spr_creador_bg", single<art::drawCreadorBg>},
};

Recipe recipeOf(const SpriteInfo& sprite) {
  for (const Entry& e : kRecipes)
    if (e.name == sprite.name) return e.draw;
  return nullptr;
}

void drawFrameOn(art::Canvas& cv, Recipe draw, int frame) {
  if (draw) {
    draw(cv, frame);
  } else {
    // A sprite without a recipe shows up loudly rather than invisibly.
    cv.clear({1, 0, 1, 1});
  }
}

}  // namespace

Image drawSpriteFrame(const SpriteInfo& sprite, int frame) {
  Image img;
  if (sprite.width <= 0 || sprite.height <= 0 || frame < 0 || frame >= sprite.frames) return img;
  img.width = sprite.width;
  img.height = sprite.height;
  img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
  art::Canvas cv(sprite.width, sprite.height);
  drawFrameOn(cv, recipeOf(sprite), frame);
  cv.storeInto(img, 0);
  return img;
}

Image drawSprite(const SpriteInfo& sprite) {
  Image img;
  if (sprite.width <= 0 || sprite.height <= 0 || sprite.frames <= 0) return img;
  img.width = sprite.width * sprite.frames;
  img.height = sprite.height;
  img.rgba.assign(static_cast<size_t>(img.width) * img.height * 4, 0);
  const Recipe draw = recipeOf(sprite);
  auto drawFrame = [&](int f) {
    art::Canvas cv(sprite.width, sprite.height);
    drawFrameOn(cv, draw, f);
    cv.storeInto(img, f);  // each frame owns its own columns of the strip
  };
  // Big strips (the backgrounds, the covers) draw their frames side by side in threads;
  // every frame depends only on its index, so the bytes do not depend on the schedule. A
  // frame's float canvas is four times its picture (the five backgrounds at once would take
  // 47 MB), so only as many are drawn at once as fit in kCanvasBudget.
  const std::size_t canvasBytes = static_cast<std::size_t>(sprite.width) * sprite.height * 16;
  const int atOnce = static_cast<int>(
      std::clamp<std::size_t>(kCanvasBudget / std::max<std::size_t>(1, canvasBytes), 1,
                              static_cast<std::size_t>(sprite.frames)));
  const bool parallel = atOnce > 1 && sprite.width * sprite.height >= 40000;
  if (!parallel) {
    for (int f = 0; f < sprite.frames; ++f) drawFrame(f);
  } else {
    std::atomic<int> next{0};
    auto work = [&] {
      for (int f = next++; f < sprite.frames; f = next++) drawFrame(f);
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < atOnce; ++i) {  // this thread is the last of them
      try {
        workers.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no thread to spare: the others, and this one below, draw the rest
      }
    }
    work();
    for (std::thread& t : workers) t.join();
  }
  return img;
}

}  // namespace kes
