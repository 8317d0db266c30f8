#include "screens/calibra.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "assets/sprites.hpp"
#include "platform/game.hpp"
#include "platform/numbers.hpp"
#include "platform/text.hpp"
#include "state/kestrune.hpp"
#include "state/settings.hpp"

namespace kes {

std::string calibrationText(double calibration) {
  const bool whole = std::isfinite(calibration) && calibration == std::floor(calibration);
  const char* format = whole ? "%.0f" : "%.2f";
  // Sized to the number: a huge calibration shows every digit, not the first few dozen.
  const int n = std::snprintf(nullptr, 0, format, calibration);
  if (n <= 0) return {};
  std::string text(static_cast<std::size_t>(n), '\0');
  std::snprintf(text.data(), text.size() + 1, format, calibration);
  return text;
}

std::optional<double> parseCalibration(const std::string& text) {
  const std::string_view t = trim(text);
  if (t.empty()) return std::nullopt;
  const char* first = t.data();
  const char* last = t.data() + t.size();
  if (*first == '+') ++first;
  double v = 0;
  auto [end, ec] = parseDouble(first, last, v);
  // A tick rate outside the range would crawl or run away the play clock, and a half-read text
  // is a typo: each is treated as a cancel.
  if (ec != std::errc{} || end != last || !calibrationInRange(v)) return std::nullopt;
  return v;
}

Calibra::Calibra() : BouncingControl(kKind, &spr::calibra, kButtonBounce) {}

void Calibra::onPointerHeld(Button) { gatedPress(); }
void Calibra::onPointerLeave() { gatedLeave(); }

void Calibra::onPointerReleased(Button b) {
  if (b != Button::Left) return;
  if (gate()) bounce.pop();
  // The dialog opens whatever the fader shows; a newer request makes the older answers stale.
  msg = game().services().dialog.open("FPS Game", calibrationText(G(*this).calibration));
}

void Calibra::onDialogResult(const DialogResult& r) {
  if (r.id != msg || !r.ok) return;
  std::optional<double> v = parseCalibration(r.text);
  if (!v) return;
  Kestrune& k = K(*this);
  k.g.calibration = *v;
  writeCalibration(k.g, k.dataPath(kSettingsFile), &k.services().log);
}

void Calibra::onUpdate() { bounceUpdate(); }

void Calibra::onDrawScreen() { drawImage(); }

std::optional<double> Calibra::field(std::string_view name) const {
  if (name == "msg") return msg;
  return BouncingControl::field(name);
}

}  // namespace kes
