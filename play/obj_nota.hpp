#pragma once
// A note of the chart: it stands still on the track until a shot, the miss line or (with the
// development switch) the hit line takes it; then it is judged.
#include <span>

#include "platform/entity.hpp"

namespace kes {

class obj_nota : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_nota");
  obj_nota();

  void onCreate() override;
  void onDestroy() override;
  void onBeginUpdate() override;
  void onCollision(Entity& other) override;
  std::span<const KindId> collidesWith() const override;
};

// Sign frame and points for a note destroyed at `gap` from the hit line, `passed` when the
// line has already gone by it.
struct Judgement {
  int frame;
  double points;
};
Judgement judge(bool passed, double gap);

}  // namespace kes
