#pragma once
// A touch zone: a lane-wide column of the screen that presses one lane key.
#include <vector>

#include "platform/entity.hpp"

namespace kes {

class Touch_Tecla : public Entity {
 public:
  static inline const KindId kKind = kindId("Touch_Tecla");
  Touch_Tecla();

  std::vector<int> vk_keys;  // the keys the zone presses (one)
  bool vk_keys_set = false;  // the touch rectangle is registered

  void onCreate() override;
  // Scene set-up of zone `index` (0-4): x and scale by difficulty, and its key.
  void setup(int index);
  void onUpdate() override;
  std::optional<double> field(std::string_view name) const override;
};

}  // namespace kes
