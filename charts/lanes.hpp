#pragma once
// Where a chart's lane codes put their notes: room x of lane codes 1-5 (74 and 218, not 72 and
// 216). The level controller places built-in notes by it; the play rules keep it beside the
// difficulties' own lanes.
#include <array>

namespace kes {

inline constexpr std::array<double, 5> kChartLaneX{648, 504, 360, 218, 74};

}  // namespace kes
