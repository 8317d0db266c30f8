#pragma once
// The pause button in the top right corner; Escape, Backspace, the phone's back key and the
// operating system's pause reach it too.
#include "platform/entity.hpp"
#include "screens/fader/bounce.hpp"

namespace kes {

class obj_pause : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_pause");
  obj_pause();

  Bounce bounce;

  void onBeginUpdate() override;
  void onCountdown(int slot) override;
  void onKeyReleased(int code) override;
  void onPointerReleased(Button) override;
  void onUpdate() override;
  void onDraw() override {}
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;

 private:
  void request();
  void pauseStep();
};

}  // namespace kes
