#pragma once
// The pause menu's buttons: 1 resume, 2 reset song, 3 back menu. They show and respond while
// the screen stands half dark.
#include "platform/entity.hpp"
#include "screens/fader/bounce.hpp"

namespace kes {

class obj_pause_buttons : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_pause_buttons");
  obj_pause_buttons();

  // The roles `boton` takes (the numbers are the game's own, in data and traces).
  enum Boton : int { kResume = 1, kReset = 2, kBackMenu = 3 };
  int boton = 0;  // role, one of Boton
  int F = 0;      // 1: failed mode, no resume
  Bounce bounce;

  void onCreate() override;
  void onBeginUpdate() override;
  void onCountdown(int slot) override;
  void onPointerHeld(Button) override;
  void onPointerLeave() override;
  void onPointerReleased(Button) override;
  void onUpdate() override;
  void onDraw() override;
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;

 private:
  bool responds() const;
};

}  // namespace kes
