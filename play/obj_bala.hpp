#pragma once
// A shot: flies up its lane at 75 px per tick and takes the first note it meets.
#include "platform/entity.hpp"

namespace kes {

class obj_bala : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_bala");
  obj_bala();
  void onUpdate() override;
};

}  // namespace kes
