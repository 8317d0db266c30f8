// The calibration dialog's text: any entry reads as a tick rate in the range or is refused,
// and confirming the text the dialog opens with never changes the calibration.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "screens/calibra.hpp"
#include "state/settings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<double> v = kes::parseCalibration(text);
  if (!v) return 0;
  if (!kes::calibrationInRange(*v)) {
    std::fprintf(stderr, "accepted a calibration out of the range: %g\n", *v);
    std::abort();
  }
  // Confirming the dialog unchanged must keep the calibration: the shown text reads back as the
  // same value to the two decimals shown, or is refused (a refused entry changes nothing).
  const std::string shown = kes::calibrationText(*v);
  const std::optional<double> again = kes::parseCalibration(shown);
  if (again && std::fabs(*again - *v) > 0.005 + 1e-9 * *v) {
    std::fprintf(stderr, "calibration %.17g is shown as \"%s\", which reads back as %s\n", *v,
                 shown.c_str(), std::to_string(*again).c_str());
    std::abort();
  }
  return 0;
}
