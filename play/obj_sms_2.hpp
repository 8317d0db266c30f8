#pragma once
// The ghost a destroyed note leaves where it stood; its frames run backward as it fades.
#include "platform/entity.hpp"

namespace kes {

class obj_sms_2 : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_sms_2");
  obj_sms_2();
  void onCreate() override;
  void onUpdate() override;
};

}  // namespace kes
