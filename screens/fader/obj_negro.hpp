#pragma once
// The screen fader: a black overlay whose opacity follows the shared target `negrito`, and the
// input gate. On the album and song screens it also keeps the menu track playing.
#include "platform/entity.hpp"

namespace kes {

class obj_negro : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_negro");
  obj_negro();

  int dark = 0;  // 1: darken slowly to black whatever the target

  void onCreate() override;
  void onUpdate() override;
  void onDraw() override;
  std::optional<double> field(std::string_view name) const override;

 private:
  void menuMusicCheck();
};

// The input gate: open while the scene's fader is clear (a scene without one is always open).
bool gateOpen(const Scene& scene);
// The pause menu's gate: open while the fader stands at half dark.
bool halfGateOpen(const Scene& scene);

}  // namespace kes
