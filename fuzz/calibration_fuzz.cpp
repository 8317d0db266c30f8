// The calibration dialog's text: any entry either reads as a usable tick rate or is refused,
// and the text the dialog is opened with reads back as (nearly) the calibration it shows.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screens/calibra.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> v = kes::parseCalibration(text);
  if (!v) return 0;
  if (!std::isfinite(*v) || !(*v > 0)) {
    std::fprintf(stderr, "accepted a calibration that is not a positive number: %g\n", *v);
    std::abort();
  }
  // Confirming the dialog unchanged must keep the calibration (to the two decimals shown).
  const std::string shown = kes::calibrationText(*v);
  const std::optional<double> again = kes::parseCalibration(shown);
  if (!again || std::fabs(*again - *v) > 0.005 + 1e-9 * *v) {
    std::fprintf(stderr, "calibration %.17g is shown as \"%s\", which reads back as %s\n", *v,
                 shown.c_str(), again ? std::to_string(*again).c_str() : "nothing");
    std::abort();
  }
  return 0;
}
