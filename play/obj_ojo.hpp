#pragma once
// The camera anchor: 800 px ahead of the hit line; the play scene's view is centred on it.
#include "platform/entity.hpp"

namespace kes {

class obj_ojo : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_ojo");
  obj_ojo();
  void onUpdate() override;
};

}  // namespace kes
