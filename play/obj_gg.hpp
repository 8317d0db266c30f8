#pragma once
// The level-completed banner: darkens the screen, shows the result and, once the completion
// sound has ended, leads back to the song screen.
#include <string>

#include "platform/entity.hpp"

namespace kes {

class obj_gg : public Entity {
 public:
  static inline const KindId kKind = kindId("obj_gg");
  // Drawn after every other screen-space drawing of the play scene (the score bar is at -1):
  // the black layer darkens them all and the result stands over it.
  obj_gg() : Entity(kKind) { depth = -100; }

  double alpha_lal = 0;  // opacity of the black layer

  void onCreate() override;
  void onCountdown(int slot) override;
  void onDraw() override {}
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;
};

// The banner's text for a difficulty and a score.
std::string bannerText(const std::string& dificultad, double puntaje);

}  // namespace kes
