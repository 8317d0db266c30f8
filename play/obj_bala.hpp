#pragma once
// A shot: flies up its lane at 75 px per tick and takes the first note it meets.
#include "platform/entity.hpp"

namespace kes {

class obj_bala : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_bala");
  obj_bala();
  void onUpdate() override;
  void onEndUpdate() override;

 private:
  double fromY_ = 0;  // where this frame's motion took it from
};

}  // namespace kes
