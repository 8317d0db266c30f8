#pragma once
// The miss line: 300 px behind the hit line; a note that touches it is missed.
#include "platform/entity.hpp"

namespace kes {

class obj_linea_2 : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_linea_2");
  obj_linea_2();
  void onUpdate() override;
};

}  // namespace kes
