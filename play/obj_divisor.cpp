#include "play/obj_divisor.hpp"

#include <algorithm>

#include "assets/sprites.hpp"
#include "play/rules.hpp"
#include "state/kestrune.hpp"

namespace kes {

namespace {
// Charts reach past room y 277,000; the dividers run the whole way.
constexpr double kTrackLength = 300000;
}  // namespace

obj_divisor::obj_divisor() : Entity(kKind) {
  sprite = &spr::divisor;
  frameSpeed = 0;
  depth = 500;
  yscale = kTrackLength / spr::divisor.height;
}

void obj_divisor::setup(int index) {
  if (index < 0 || index >= kDividers) return;
  const double at = rulesFor(G(*this)).dividerX[static_cast<std::size_t>(index)];
  if (at == kNoDivider) {
    destroy();
    return;
  }
  x = at;
}

// Only the stretch in view is drawn: a picture hundreds of thousands of pixels tall is more than
// a renderer's scaling can take.
void obj_divisor::onDraw() {
  const Rect view = scene().view.roomRect();
  const double top = std::max(y, view.top - 64);
  const double bottom = std::min(y + kTrackLength, view.bottom + 64);
  if (bottom <= top) return;
  draw().sprite(sprite, frame, x, top, xscale, (bottom - top) / spr::divisor.height, angle, tint,
                alpha);
}

}  // namespace kes
