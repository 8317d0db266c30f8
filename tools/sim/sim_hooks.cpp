#include "tools/sim/sim_hooks.hpp"

namespace kes::sim {

std::unique_ptr<AutoplayHook> makeAutoplay() { return nullptr; }

std::optional<std::array<int, 5>> gradeCounts(Kestrune&) { return std::nullopt; }

bool saveScreenshot(const DrawList&, const std::string&, const std::string&, std::string& error) {
  error = "not available";
  return false;
}

}  // namespace kes::sim
