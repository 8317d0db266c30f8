#pragma once
// The level's picture behind the track; it pulses on the track start and on every destroyed note.
#include "platform/entity.hpp"

namespace kes {

class obj_background : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_background");
  obj_background();

  int palpito = 0;  // 0 still, 1 growing, 2 shrinking back and resting

  void onCreate() override;
  void onUpdate() override;
  void onDraw() override;
  std::optional<double> field(std::string_view name) const override;
};

}  // namespace kes
