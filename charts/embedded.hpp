#pragma once
// The chart files as the build embedded them (generated source).
#include <cstddef>

namespace kes {

struct EmbeddedChart {
  int level;
  int track;
  std::size_t size;
  const char* text;
};

extern const EmbeddedChart kEmbeddedCharts[10];

}  // namespace kes
