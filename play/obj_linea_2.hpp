#pragma once
// The miss line: 300 px behind the hit line; a note that touches it is missed.
#include <vector>

#include "platform/entity.hpp"
#include "play/meeting.hpp"

namespace kes {

class obj_linea_2 : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_linea_2");
  obj_linea_2();
  void onCreate() override { fromY_ = y; }
  void onUpdate() override;
  void onEndUpdate() override;

 private:
  double fromY_ = 0;  // where it stood at the end of the previous frame
  std::vector<Crossing> crossed_;
};

}  // namespace kes
