#pragma once
// Small charts for tests, written as (time, lane code) text pairs.
#include <string>
#include <utility>
#include <vector>

#include "charts/chart_text.hpp"

namespace kes::test {

inline ChartText chartOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  ChartText c;
  c.Alarm_.emplace_back();
  c.Nota_.emplace_back();
  for (const auto& [time, code] : entries) {
    c.Alarm_.push_back(time);
    c.Nota_.push_back(code);
  }
  return c;
}

}  // namespace kes::test
