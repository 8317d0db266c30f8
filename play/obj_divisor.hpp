#pragma once
// A lane divider, stretched along the whole track; the difficulty decides where it stands or
// whether it stays at all.
#include "platform/entity.hpp"

namespace kes {

class obj_divisor : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_divisor");
  obj_divisor();
  // Scene set-up of divider `index` (0-3): its x for the difficulty, or gone.
  void setup(int index);
  void onDraw() override;
};

}  // namespace kes
