#pragma once
// The judgement sign at the top of the screen; it fades out over 20 ticks.
#include "platform/entity.hpp"

namespace kes {

class obj_sms : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_sms");
  obj_sms();
  void onUpdate() override;
  void onDraw() override {}
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;
};

// One step of the fade that signs and ghosts share: 0.05 per tick, then gone.
void fadeOut(Entity& e);

}  // namespace kes
