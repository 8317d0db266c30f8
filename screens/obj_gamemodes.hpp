#pragma once
// The mode toggle: switches gamemodes between 1 and 2 and saves it at once.
#include "screens/control.hpp"

namespace kes {

class obj_gamemodes : public BouncingControl {
 public:
  static inline const KindId kKind = kindId("obj_gamemodes");
  obj_gamemodes();

  void onCountdown(int slot) override;
  void onPointerHeld(Button b) override;
  void onPointerLeave() override;
  void onPointerReleased(Button b) override;
  void onUpdate() override;
  void onDraw() override;
};

}  // namespace kes
