#pragma once
// The menu button: a link button (buton 2), the back button (5) or the difficulty button (7).
#include <string>

#include "platform/draw.hpp"
#include "screens/control.hpp"
#include "state/globals.hpp"

namespace kes {

class obj_button : public BouncingControl {
 public:
  static inline const KindId kKind = kindId("obj_button");
  obj_button();

  // The roles `buton` takes (the numbers are the game's own, in data and traces).
  enum Buton : int {
    kLink = 2,        // opens its address in the browser
    kBack = 5,        // back to the album screen
    kDifficulty = 7,  // cycles the difficulty
  };
  int buton = 0;    // role, one of Buton
  std::string url;  // a link button's address, from the game's configuration

  void onCountdown(int slot) override;
  void onPointerHeld(Button b) override;
  void onPointerLeave() override;
  void onPointerReleased(Button b) override;
  void onUpdate() override;
  void onDraw() override {}
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;
};

// The difficulty figure: the level number, drawn 8 pixels below (x, y) in black.
void Dificultad_local(DrawList& dl, const Globals& g, double x, double y);

// EASY -> HARD -> INSANE -> EASY; any other text stays as it is.
std::string nextDifficulty(const std::string& d);

}  // namespace kes
