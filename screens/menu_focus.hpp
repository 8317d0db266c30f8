#pragma once
// Menus by keyboard and game controller: a focus that the arrows (or A and D) move between the
// screen's controls, that Enter, Space or the controller's A presses as a click would, and a
// way back with Escape or the controller's B (song screen -> album screen -> splash; on the
// splash a second Escape leaves the game). In a level it works the pause menu's buttons.
#include <vector>

#include "platform/entity.hpp"

namespace kes {

class MenuFocus : public Entity {
 public:
  static inline const KindId kKind = kindId("MenuFocus");
  MenuFocus();

  // Where the focus goes from `from` for a move key: the next or previous control in reading
  // order (rows top to bottom, left to right in a row, round at the ends) for Left and Right,
  // the nearest control of the row above or below for Up and Down (none: it stays). Controls
  // are given by their centres; returns an index into them.
  static int move(const std::vector<Point>& controls, int from, int code);

  void onKeyPressed(int code) override;
  void onKeyReleased(int code) override;
  void onGlobalPointerReleased(Button b) override;
  void onCountdown(int slot) override;
  void onDraw() override {}
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;

 private:
  std::vector<Entity*> controls() const;  // in reading order
  Entity* focused() const;
  void back();

  int index_ = -1;          // the focused control, in reading order (-1: the default one)
  bool shown_ = false;      // drawn once a key moved or pressed; a click hides it again
  Entity* held_ = nullptr;  // pressed by a key and not yet released
  bool quitArmed_ = false;  // the splash: the first Escape was pressed
};

}  // namespace kes
