#include "screens/obj_gamemodes.hpp"

#include "assets/sprites.hpp"
#include "state/kestrune.hpp"
#include "state/settings.hpp"

namespace kes {

namespace {
constexpr int kActionSlot = 0;
}

obj_gamemodes::obj_gamemodes() : BouncingControl(kKind, &spr::gamemodes, kButtonBounce) {}

void obj_gamemodes::onPointerHeld(Button) { gatedPress(); }
void obj_gamemodes::onPointerLeave() { gatedLeave(); }

void obj_gamemodes::onPointerReleased(Button) {
  if (!gate()) return;
  bounce.pop();
  setCountdown(kActionSlot, 1);
}

void obj_gamemodes::onCountdown(int slot) {
  if (slot != kActionSlot) return;
  Kestrune& k = K(*this);
  // 1 and 2 swap. A stored mode it does not know shows as the nearer of its two faces (the
  // frame is clamped) and turns into the other, so that the player is never stuck in it.
  k.g.gamemodes = k.g.gamemodes <= 1 ? 2 : 1;
  writeGameMode(k.g, k.dataPath(kSettingsFile), &k.services().log);
}

void obj_gamemodes::onUpdate() {
  bounceUpdate();
  frame = G(*this).gamemodes - 1;
}

void obj_gamemodes::onDraw() { draw().sprite(sprite, frame, x, y, xscale, yscale, 0, kWhite, 1); }

}  // namespace kes
