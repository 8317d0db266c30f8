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
  // Fired by a press that happened `ticks` before this frame began: made where the hit line
  // stood then, the shot flies the stretch it would have flown since in its first frame.
  void firedEarlier(double ticks) { lateTicks_ = ticks > 0 ? ticks : 0; }

 private:
  double fromY_ = 0;      // where this frame's motion took it from
  double lateTicks_ = 0;  // ticks to make up in this frame
};

}  // namespace kes
