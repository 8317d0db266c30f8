#pragma once
// The life meter: a bar from red to green and a heart that beats faster as life runs low.
#include "platform/entity.hpp"

namespace kes {

class obj_vida : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_vida");
  obj_vida();

  int palpito = 0;  // heartbeat: 0 rest, 1 growing, 2 shrinking

  void onCreate() override;
  void onCountdown(int slot) override;
  void onUpdate() override;
  void onDraw() override {}
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;
};

// Frames until the next heartbeat at this life: a quarter of it, never under one frame.
int heartbeatFrames(double vida);

}  // namespace kes
