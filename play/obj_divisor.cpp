#include "play/obj_divisor.hpp"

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
  const double at = rulesFor(G(*this).dificultad).dividerX[static_cast<std::size_t>(index)];
  if (at == kNoDivider) {
    destroy();
    return;
  }
  x = at;
}

}  // namespace kes
