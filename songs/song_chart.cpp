/*
 * Converts between a song's notes and the recorder's text form. The number i ties a lane,
 * Nota_[i], to its time, Alarm_[i]; lane 6 is the end marker. Reading first gathers both kinds of
 * entry into maps and then walks the numbers upward from 1, so the lines may stand in any order;
 * writing lays the notes out from index 1 to match.
 */
#include "songs/song_chart.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "charts/chart_text.hpp"
#include "platform/ini.hpp"

namespace kes {
namespace {

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// "Nota_[12]" -> 12 for the given prefix; 0 when the key is another.
long entryIndex(std::string_view key, std::string_view prefix) {
  if (key.size() < prefix.size() + 2 || key.substr(0, prefix.size()) != prefix || key.back() != ']')
    return 0;
  const std::string_view digits = key.substr(prefix.size(), key.size() - prefix.size() - 1);
  long v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  // Trailing characters and numbers below 1 are refused, and a number too big for long counts as
  // no entry.
  if (ec != std::errc() || end != digits.data() + digits.size() || v < 1) return 0;
  return v;
}

}  // namespace

std::string songChartText(const std::vector<SongNote>& notes, double endSeconds) {
  ChartText chart;
  // Fills index 0 with an empty entry, so the first note lands at 1, where readSongChart starts.
  chart.Alarm_.emplace_back();
  chart.Nota_.emplace_back();
  for (const SongNote& n : notes) {
    chart.Alarm_.push_back(sixDecimal(n.seconds * kSongTicksPerSecond));
    chart.Nota_.push_back(sixDecimalText(n.lane));
  }
  const double last = notes.empty() ? 0.0 : notes.back().seconds;
  // The marker never comes before the last note, whatever endSeconds says; this relies on the
  // notes being in time order.
  chart.Alarm_.push_back(sixDecimal(std::max(endSeconds, last) * kSongTicksPerSecond));
  chart.Nota_.push_back(sixDecimalText(6));
  return recorderText("chart", chart);
}

int songChartLanes(const std::vector<SongNote>& notes) {
  int lanes = 3;
  for (const SongNote& n : notes) lanes = std::max(lanes, n.lane);
  return lanes;
}

SongChartRead readSongChart(std::string_view text) {
  SongChartRead out;
  if (text.size() > kMaxRecorderFileBytes) {
    out.error = "larger than " + std::to_string(kMaxRecorderFileBytes >> 20) + " MB";
    return out;
  }
  // Views into `text`, with no copies; a repeated key keeps its last value.
  std::map<long, std::string_view> lanes, times;
  while (!text.empty()) {
    const auto eol = text.find('\n');
    std::string_view line = trim(text.substr(0, eol));
    text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    // The size test keeps a lone quote from serving as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (const long i = entryIndex(key, "Nota_["); i > 0) {
      if (i > kMaxEntryNumber) {
        out.error = "more than " + std::to_string(kMaxEntryNumber) + " entries";
        return out;
      }
      lanes[i] = value;
    } else if (const long j = entryIndex(key, "Alarm_["); j > 0) {
      if (j > kMaxEntryNumber) {
        out.error = "more than " + std::to_string(kMaxEntryNumber) + " entries";
        return out;
      }
      times[j] = value;
    }
  }
  if (lanes.empty()) {
    out.error = "no chart entries";
    return out;
  }
  std::vector<SongNote> notes;
  for (long i = 1; lanes.count(i); ++i) {
    const auto lane = chartNumber(lanes[i]);
    // Tested before the time, so an end marker without one still ends the chart.
    if (lane && *lane == 6.0) break;
    const auto t = times.count(i) ? chartNumber(times[i]) : std::nullopt;
    if (!lane || !t || !std::isfinite(*t) || *t < 0) continue;
    const double l = *lane;
    // 2.5 fails the first test, 0 and 7 the range.
    if (l != std::floor(l) || l < 1 || l > 5) continue;
    notes.push_back({*t / kSongTicksPerSecond, static_cast<int>(l)});
  }
  // Stable, so notes of a chord stay in the order of their numbers.
  std::stable_sort(notes.begin(), notes.end(),
                   [](const SongNote& a, const SongNote& b) { return a.seconds < b.seconds; });
  out.notes = std::move(notes);
  return out;
}

}  // namespace kes
