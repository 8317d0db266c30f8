#pragma once
// The covers: the song cover opens the level, the album cover the album.
#include "screens/control.hpp"

namespace kes {

// Shared by both covers: every pointer event is gated, and a release fades to black and acts
// 20 frames later, when the screen has just turned black.
class CoverControl : public BouncingControl {
 public:
  using BouncingControl::BouncingControl;
  static constexpr int kActs = 4;  // the `buton` of the cover that acts (the game's own number)
  int buton = 0;

  void onCountdown(int slot) override;
  void onPointerHeld(Button b) override;
  void onPointerLeave() override;
  void onPointerReleased(Button b) override;
  std::optional<double> field(std::string_view name) const override;

 protected:
  virtual void act() = 0;
  // Whether a release may start the action now.
  virtual bool canAct() const { return true; }
};

class obj_portadas : public CoverControl {
 public:
  static inline const KindId kKind = kindId("obj_portadas");
  obj_portadas();
  void onUpdate() override;
  void onDraw() override;

 private:
  void act() override;
  // A user song's difficulty without a chart cannot be played (it can be recorded).
  bool canAct() const override;
};

class obj_portadas_2 : public CoverControl {
 public:
  static inline const KindId kKind = kindId("obj_portadas_2");
  obj_portadas_2();
  void onUpdate() override;
  void onDraw() override;

 private:
  void act() override;
};

}  // namespace kes
