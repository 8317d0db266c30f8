#pragma once
// The ten built-in charts, embedded into the program at build time.
#include <string>
#include <vector>

namespace kes {

// Fills the level controller's chart arrays with the chart of level `nivel` (1-10), entries
// from index 1 (index 0 stays empty), both fields as text in the six-decimal form.
// Any other level fills nothing.
void Tablaturas(int nivel, std::vector<std::string>& Alarm_, std::vector<std::string>& Nota_);

}  // namespace kes
