#pragma once
// The calibration button: asks for a new calibration in the platform's text-entry dialog.
#include <optional>
#include <string>

#include "screens/control.hpp"

namespace kes {

class Calibra : public BouncingControl {
 public:
  static inline const KindId kKind = kindId("Calibra");
  Calibra();

  int msg = -1;  // id of the latest dialog request; only its answer counts

  void onPointerHeld(Button b) override;
  void onPointerLeave() override;
  void onPointerReleased(Button b) override;
  void onDialogResult(const DialogResult& r) override;
  void onUpdate() override;
  void onDraw() override {}
  void onDrawScreen() override;
  std::optional<double> field(std::string_view name) const override;
};

// The dialog's default text: "60" for a whole value, two decimals otherwise.
std::string calibrationText(double calibration);
// An entered calibration: a number within the calibration range, or nothing.
std::optional<double> parseCalibration(const std::string& text);

}  // namespace kes
