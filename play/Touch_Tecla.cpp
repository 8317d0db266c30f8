#include "play/Touch_Tecla.hpp"

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "play/obj_linea.hpp"
#include "play/rules.hpp"
#include "state/kestrune.hpp"

namespace kes {

Touch_Tecla::Touch_Tecla() : Entity(kKind) {
  sprite = &spr::touch_tecla;
  frameSpeed = 0;
  visible = false;  // the lanes show where to touch
}

void Touch_Tecla::onCreate() { vk_keys_set = false; }

void Touch_Tecla::setup(int index) {
  if (index < 0 || index >= kTouchZones) return;
  const DifficultyRules& rules = rulesFor(G(*this));
  const auto i = static_cast<std::size_t>(index);
  x = rules.zoneX[i];
  xscale = rules.zoneScale;
  vk_keys = {kZoneKeys[i]};
}

void Touch_Tecla::onUpdate() {
  if (!vk_keys_set) {
    // In screen pixels at the placed position: the turned view does not apply to touches.
    for (int k : vk_keys)
      input().addTouchRect({x, y, sprite->width * xscale, sprite->height * yscale, k});
    vk_keys_set = true;
  }
  if (const obj_linea* line = scene().first<obj_linea>()) y = line->y;
}

std::optional<double> Touch_Tecla::field(std::string_view name) const {
  if (name == "vk_keys_set") return vk_keys_set ? 1 : 0;
  if (name == "key") return vk_keys.empty() ? -1 : vk_keys[0];
  return std::nullopt;
}

}  // namespace kes
