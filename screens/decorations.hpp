#pragma once
// The two decorations of the song screen; they only draw themselves, over the fader.
#include "platform/entity.hpp"

namespace kes {

// Takes the level colour when it is created and keeps it.
class obj_deco_gamemode_2 : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_deco_gamemode_2");
  obj_deco_gamemode_2();
  void onCreate() override;
  void onDraw() override {}
  void onDrawScreen() override;
};

class obj_esquina : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_esquina");
  obj_esquina();
  void onDraw() override {}
  void onDrawScreen() override;
};

}  // namespace kes
