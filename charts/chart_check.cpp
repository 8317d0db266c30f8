/*
 * Reads a chart's paired time and lane-code texts in two ways. chartStats checks them strictly,
 * keeps the first broken rule as the error and still gathers counts, times and gaps from the
 * entries it can read. readChartNotes is lenient: it skips unreadable entries and stops at the end
 * marker, code 6. Both start at index 1 and share laneCode.
 */
#include "charts/chart_check.hpp"

#include <algorithm>
#include <vector>

namespace kes {

// Compares the exact text, so "1" or "1.0" gives no code although the number is the same.
std::optional<int> laneCode(const std::string& text) {
  static const char* const kCodes[6] = {"1.000000", "2.000000", "3.000000",
                                        "4.000000", "5.000000", "6.000000"};
  for (int c = 0; c < 6; ++c) {
    if (text == kCodes[c]) return c + 1;
  }
  return std::nullopt;
}

namespace {

std::optional<long long> wholeTicks(const std::string& text) {
  if (!isSixDecimal(text)) return std::nullopt;
  const auto v = chartNumber(text);
  if (!v) return std::nullopt;
  return static_cast<long long>(*v);
}

}  // namespace

ChartStats chartStats(const ChartText& chart) {
  ChartStats s;
  // The longer array sets the count, so an entry missing from one side is reported, not dropped.
  const std::size_t n = std::max(chart.Alarm_.size(), chart.Nota_.size());
  s.entries = n > 0 ? static_cast<long>(n - 1) : 0;
  auto field = [&](const std::vector<std::string>& v, std::size_t i) -> const std::string* {
    return i < v.size() && !v[i].empty() ? &v[i] : nullptr;
  };
  auto breaks = [&](const std::string& what) {
    if (s.error.empty()) s.error = what;
  };
  if (s.entries == 0) breaks("the chart has no entries");

  std::vector<long long> noteTimes;
  std::optional<long long> previous;
  for (std::size_t i = 1; i < n; ++i) {
    const std::string entry = "entry " + std::to_string(i);
    const std::string* nota = field(chart.Nota_, i);
    const std::string* alarm = field(chart.Alarm_, i);
    if (!nota || !alarm) {
      breaks(entry + " lacks its " + std::string(!nota ? "lane code" : "time"));
      continue;
    }
    const auto code = laneCode(*nota);
    const auto time = wholeTicks(*alarm);
    const bool last = i + 1 == n;
    if (!time) breaks(entry + ": time \"" + *alarm + "\" is not a whole number of ticks");
    if (!code) {
      breaks(entry + ": lane code \"" + *nota + "\" is not one of 1.000000 to 6.000000");
    } else if (*code == 6 && !last) {
      breaks(entry + " is an end marker before the last entry " + std::to_string(n - 1));
    } else if (*code != 6 && last) {
      breaks("the last " + entry + " is not the end marker (lane code " + *nota + ")");
    }
    if (time) {
      if (previous && *time <= *previous) {
        breaks(entry + ": time " + std::to_string(*time) + " does not come after " +
               std::to_string(*previous));
      }
      // Updated even after an order error, so the next entry is measured against this one.
      previous = time;
      if (i == 1) s.firstTime = time;
      if (last) s.endMarker = time;
      // The last note stands just before the end marker: with n = 5, that is entry 3, and entry 4
      // is the marker.
      if (i + 2 == n) s.lastNote = time;
      if (!last) noteTimes.push_back(*time);
    }
    if (code && *code <= 5) ++s.codes[*code - 1];
  }

  std::vector<long long> gaps;
  for (std::size_t i = 1; i < noteTimes.size(); ++i)
    gaps.push_back(noteTimes[i] - noteTimes[i - 1]);
  if (!gaps.empty()) {
    std::sort(gaps.begin(), gaps.end());
    s.smallestGap = gaps.front();
    const std::size_t m = gaps.size() / 2;
    // Gaps of 50, 150 and 300 give 150; with an even count, such as 50, 150, 200 and 300, the
    // middle two average to 175.
    s.medianGap = gaps.size() % 2 == 1 ? static_cast<double>(gaps[m])
                                       : (static_cast<double>(gaps[m - 1]) + gaps[m]) / 2.0;
  }
  s.valid = s.error.empty();
  return s;
}

}  // namespace kes

namespace kes {

std::vector<ChartNote> readChartNotes(const std::vector<std::string>& Alarm_,
                                      const std::vector<std::string>& Nota_) {
  std::vector<ChartNote> notes;
  const std::size_t n = std::min(Alarm_.size(), Nota_.size());
  for (std::size_t i = 1; i < n; ++i) {
    const auto code = laneCode(Nota_[i]);
    // An unknown code is an empty optional, which never equals 6, so it is skipped below and does
    // not end the reading.
    if (code == 6) break;
    const auto time = chartNumber(Alarm_[i]);
    if (code && time) notes.push_back({i, *time, *code});
  }
  return notes;
}

}  // namespace kes
