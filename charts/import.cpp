/*
 * Checks a recording entry by entry and rebuilds it as a chart whose note times rise and whose
 * last entry is the end marker. Entries are parsed into numbers first, then either checked for
 * order or repaired, and only then written back as six-decimal text and passed to chartStats for
 * the final verdict. The other two functions keep the set of recorded levels in a text file, which
 * is read afresh on each call.
 */
#include "charts/import.hpp"

#include <algorithm>
#include <fstream>
#include <optional>

#include "charts/chart_check.hpp"

namespace kes {

namespace {

// Pause left after the last note when a chart has to be given an end marker: two seconds.
constexpr long long kEndMarkerPause = 120;

struct Entry {
  long index;  // number in the recording
  long long time;
  int code;
};

}  // namespace

// An empty recording or an unreadable time is refused even with `fix`. After a refusal `changes`
// may already hold lines, so callers must go by `ok`.
ImportResult importRecording(const ChartText& recorded, bool fix) {
  ImportResult r;
  const long n = static_cast<long>(recorded.entries());
  if (n == 0) {
    r.error = "the recording has no entries";
    return r;
  }
  std::vector<Entry> entries;
  // Entries count from 1, so 0 means no end marker was met.
  long firstEnd = 0;
  for (long i = 1; i <= n; ++i) {
    const auto code = laneCode(recorded.Nota_[i]);
    const auto time = chartNumber(recorded.Alarm_[i]);
    if (!isSixDecimal(recorded.Alarm_[i]) || !time) {
      r.error = "entry " + std::to_string(i) + ": time \"" + recorded.Alarm_[i] +
                "\" is not a whole number of ticks";
      return r;
    }
    if (!code) {
      if (!fix) {
        r.error = "entry " + std::to_string(i) + ": lane code \"" + recorded.Nota_[i] +
                  "\" is not one of 1.000000 to 6.000000 (--fix drops it)";
        return r;
      }
      r.changes.push_back("entry " + std::to_string(i) + ": dropped, lane code " +
                          recorded.Nota_[i] + " names no lane");
      continue;
    }
    entries.push_back({i, static_cast<long long>(*time), *code});
    // Stopping here leaves later entries unparsed, so a bad time or lane code after the marker
    // can't refuse the recording.
    if (*code == 6) {
      firstEnd = i;
      break;
    }
  }
  if (firstEnd > 0 && firstEnd < n) {
    r.changes.push_back("entries " + std::to_string(firstEnd + 1) + " to " + std::to_string(n) +
                        " dropped: they follow the end marker at entry " +
                        std::to_string(firstEnd) +
                        " (left by an earlier, longer recording or tapped after the end)");
  }
  if (firstEnd == 0 && !fix) {
    r.error = "the recording has no end marker (P); --fix adds one " +
              std::to_string(kEndMarkerPause) + " ticks after the last note";
    return r;
  }

  // The end marker is in `entries` too, so it must also come strictly after the last note.
  if (!fix) {
    for (std::size_t k = 1; k < entries.size(); ++k) {
      if (entries[k].time <= entries[k - 1].time) {
        r.error = "entry " + std::to_string(entries[k].index) + ": time " +
                  std::to_string(entries[k].time) + " does not come after " +
                  std::to_string(entries[k - 1].time) + " of entry " +
                  std::to_string(entries[k - 1].index) +
                  (entries[k].time < entries[k - 1].time
                       ? " (taps after a save count again from 1; --fix sorts by time)"
                       : " (--fix drops the repeat)");
        return r;
      }
    }
  } else {
    std::vector<Entry> notes;
    std::optional<Entry> end;
    for (const Entry& e : entries) {
      if (e.code == 6) {
        end = e;
      } else {
        notes.push_back(e);
      }
    }
    // Must be asked before the sort, which would hide the answer; equal times count as sorted.
    const bool sorted = std::is_sorted(
        notes.begin(), notes.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
    // Stability keeps equal times in recording order, so the loop below keeps the one tapped
    // first: times 50, 80, 30, 80 become 30, 50, 80 and entry 4 is dropped.
    std::stable_sort(notes.begin(), notes.end(),
                     [](const Entry& a, const Entry& b) { return a.time < b.time; });
    if (!sorted) r.changes.push_back("notes sorted by time");
    std::vector<Entry> kept;
    for (const Entry& e : notes) {
      if (!kept.empty() && kept.back().time == e.time) {
        r.changes.push_back("entry " + std::to_string(e.index) + ": dropped, time " +
                            std::to_string(e.time) + " repeats entry " +
                            std::to_string(kept.back().index));
        continue;
      }
      kept.push_back(e);
    }
    // With no notes left this is 0, so an added marker lands at 120.
    const long long lastTime = kept.empty() ? 0 : kept.back().time;
    if (!end) {
      end = Entry{0, lastTime + kEndMarkerPause, 6};
      // A marker level with the last note moves as well: both at 900 puts it at 1020.
      r.changes.push_back("end marker added at " + std::to_string(end->time));
    } else if (end->time <= lastTime) {
      r.changes.push_back("end marker moved from " + std::to_string(end->time) + " to " +
                          std::to_string(lastTime + kEndMarkerPause) + ", after the last note");
      end->time = lastTime + kEndMarkerPause;
    }
    kept.push_back(*end);
    entries = std::move(kept);
  }

  // Slot 0 is a blank filler, since a chart's entries are read from index 1.
  r.chart.Alarm_.emplace_back();
  r.chart.Nota_.emplace_back();
  for (const Entry& e : entries) {
    r.chart.Alarm_.push_back(sixDecimalText(e.time));
    r.chart.Nota_.push_back(sixDecimalText(e.code));
  }
  const ChartStats stats = chartStats(r.chart);
  if (!stats.valid) {
    r.error = "the chart is not valid: " + stats.error;
    return r;
  }
  r.ok = true;
  return r;
}

// A missing file gives an empty set, and lines that are not whole numbers from 1 to 10 are
// skipped.
std::set<int> recordedLevels(const std::filesystem::path& dataDir) {
  std::set<int> levels;
  std::ifstream in(dataDir / "recorded.txt");
  std::string line;
  while (std::getline(in, line)) {
    const auto v = chartNumber(line);
    // The range test comes first, so the cast to int can't overflow.
    if (v && *v >= 1 && *v <= 10 && *v == static_cast<int>(*v)) levels.insert(static_cast<int>(*v));
  }
  return levels;
}

bool markRecorded(const std::filesystem::path& dataDir, int level, std::string& error) {
  auto levels = recordedLevels(dataDir);
  // A level already listed counts as success without touching the file.
  if (!levels.insert(level).second) return true;
  std::string text;
  // The whole file is rewritten from the set, in rising order, so lines that recordedLevels
  // skipped are not carried over.
  for (int l : levels) text += std::to_string(l) + "\n";
  return writeFileAtomic(dataDir / "recorded.txt", text, &error);
}

}  // namespace kes
