#pragma once
// The arrows: step the album (album screen) or the level (song screen) behind a fade, and ramp
// the menu music's gain.
#include "screens/control.hpp"

namespace kes {

class obj_flecha : public BouncingControl {
 public:
  static inline const KindId kKind = kindId("obj_flecha");
  obj_flecha();

  int vol = 0;  // 0 idle: the gain rises; 1 in transition: it falls

  bool next() const { return static_cast<int>(frame) == 1; }

  void onCountdown(int slot) override;
  void onPointerReleased(Button b) override;
  void onUpdate() override;
  void onDraw() override;
  std::optional<double> field(std::string_view name) const override;
};

}  // namespace kes
