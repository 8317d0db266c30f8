#include "screens/obj_logo.hpp"

#include <cmath>
#include <string>

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "platform/scene.hpp"
#include "state/kestrune.hpp"
#include "state/outline.hpp"

namespace kes {

namespace {
constexpr int kJitterSlot = 0;
constexpr int kLogoDepth = -1;
constexpr int kReflectionDepth = 0;
constexpr int kPromptDepth = 2;
constexpr int kTappedDepth = 3;
constexpr int kOverlayDepth = -10;

std::string whole(double v) { return std::to_string(std::llround(v)); }
}  // namespace

obj_logo::obj_logo() : Entity(kKind) {
  sprite = &spr::logo;
  frameSpeed = 0;
}

void obj_logo::onCreate() {
  // The pointer stays the system's own: the splash sets no cursor image.
  textAlpha = 0;
  paso = 0;
  setCountdown(kJitterSlot, 1);
  G(*this).volumen = 0;
}

void obj_logo::onCountdown(int slot) {
  if (slot != kJitterSlot || depth != kLogoDepth) return;
  Random& r = game().random();
  xscale = yscale = r.choose({1.03, 1.01, 1.02, 1.0, 0.99, 0.98, 0.97});
  setCountdown(kJitterSlot, r.choose({2, 3, 4, 5}));
}

void obj_logo::onKeyReleased(int code) {
  // A controller has no Enter: its A button starts the game as Enter does.
  if (code == key::Enter || code == key::PadA) tap();
}

void obj_logo::onGlobalPointerReleased(Button b) {
  if (b == Button::Left) tap();
}

void obj_logo::tap() {
  if (depth != kPromptDepth) return;
  obj_logo& overlay = scene().create<obj_logo>(0, 0);
  overlay.depth = kOverlayDepth;
  overlay.alpha = 0;
  overlay.xscale = overlay.yscale = 20;
  overlay.sprite = &spr::negro;
  depth = kTappedDepth;
}

void obj_logo::onUpdate() {
  Globals& g = G(*this);
  if (sprite == &spr::negro) {
    if (flt(alpha, 1))
      alpha += 0.02;
    else
      game().gotoNextScene();
  }
  if (flt(g.volumen, 1)) g.volumen += 0.005;
  game().audio().setMasterGain(g.volumen);
}

std::span<const KindId> obj_logo::collidesWith() const {
  // kKind is set at start-up in its own order: a table made at namespace scope from it could
  // copy it before it is set (it did in the browser build), so the logo never met its reflection.
  return {&kKind, 1};
}

void obj_logo::onCollision(Entity& other) {
  if (depth != kReflectionDepth || other.depth != kLogoDepth) return;
  xscale = other.xscale;
  yscale = other.yscale * -0.5;
}

void obj_logo::onDraw() {
  DrawList& dl = draw();
  dl.state.font = Font::Down_Hill;
  dl.state.halign = HAlign::Left;
  dl.state.valign = VAlign::Top;
  // Development readouts, beyond the right edge of the screen.
  const Clock& clock = game().services().clock;
  draw_text_outline(dl, 1700, 800, "FPS: " + whole(clock.fpsShown()), 1, kBlack, 30, 0.5, 0.5, 0);
  draw_text_outline(dl, 1700, 900, "REAL: " + whole(clock.fpsReal()), 1, kBlack, 30, 0.5, 0.5, 0);
  draw_text_outline(dl, 1700, 1000, "SPEED: " + std::to_string(game().targetFps()), 1, kBlack, 30,
                    0.5, 0.5, 0);
  dl.sprite(sprite, frame, x, y, xscale, yscale, 0, kWhite, alpha);
}

void obj_logo::onDrawScreen() {
  if (depth <= 1) return;
  DrawList& dl = draw();
  dl.screenWidth = 720;
  dl.screenHeight = 1600;
  setCentredText(dl, textAlpha);
  // The texts of this frame show the alpha from before this frame's pulse step.
  if (paso == 0) {
    if (fgt(textAlpha, 0.5))
      textAlpha -= 0.01;
    else
      paso = 1;
  }
  if (paso == 1) {
    if (flt(textAlpha, 1))
      textAlpha += 0.01;
    else
      paso = 0;
  }
  if (depth == kPromptDepth) {
    draw_text_outline(dl, 360, 50, "The Kestrune by Morrowgale Games", 3, kBlack, 15, 0.4, 0.4, 0);
    draw_text_outline(dl, 360, 1530, "Tap the Screen to Start", 3, kBlack, 15, 0.67, 0.67, 0);
  }
}

bool splashAwaitsTap(const Scene& scene) {
  for (const Entity* e : scene.all(obj_logo::kKind))
    if (e->depth == kPromptDepth) return true;
  return false;
}

std::optional<double> obj_logo::field(std::string_view name) const {
  if (name == "alpha") return textAlpha;
  if (name == "paso") return paso;
  if (name == "depth") return depth;
  if (name == "image_alpha") return alpha;
  return std::nullopt;
}

}  // namespace kes
