// Whether a menu screen would act on a tap now.
#include <string>

#include "screens/fader/obj_negro.hpp"
#include "screens/menus.hpp"
#include "screens/obj_logo.hpp"
#include "state/scene_names.hpp"

namespace kes {

std::optional<bool> menuTakesTaps(const Scene& scene, const Globals& g) {
  const std::string& name = scene.name();
  if (name == scenes::kSplash) return splashAwaitsTap(scene);
  if (name != scenes::kAlbums && name != scenes::kSongs) return std::nullopt;
  // An arrow or a cover darkens the fader's target at once: whichever of them updates first.
  return gateOpen(scene) && feq(g.negrito, 0);
}

}  // namespace kes
