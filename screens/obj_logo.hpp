#pragma once
// The splash entity. Its depth tells its role: -1 logo, 0 reflection, 2 prompt (3 once
// tapped), -10 the fade overlay the prompt creates at the tap.
#include "platform/entity.hpp"

namespace kes {

class obj_logo : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_logo");
  obj_logo();

  double textAlpha = 0;  // the prompt's text opacity (the game calls it `alpha`)
  int paso = 0;          // 0 text fading out, 1 fading in

  void onCreate() override;
  void onCountdown(int slot) override;
  void onKeyReleased(int code) override;
  void onGlobalPointerReleased(Button b) override;
  void onUpdate() override;
  void onCollision(Entity& other) override;
  std::span<const KindId> collidesWith() const override;
  void onDraw() override;
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;

 private:
  void tap();
};

// Whether the splash's prompt still waits for its tap (once tapped the splash fades on by itself).
bool splashAwaitsTap(const Scene& scene);

}  // namespace kes
