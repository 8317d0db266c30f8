/*
 * Turns raw chart text into views and checked values, and puts the charts made from them into
 * final form. The splitting and trimming functions return views into the text they are given, so
 * that text must outlive the results, while lower, extension and oneLine return new strings.
 * integer builds on number, and extension on baseName. A reader calls finishSong last; it runs
 * finishChart on each chart, keeps those that pass and gathers warnings for the rest.
 */
#include "songs/formats/text.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace kes::formats {

std::string lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char above 0x7F may be, hence the
  // cast.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim(std::string_view text) {
  auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::string_view withoutBom(std::string_view text) {
  // substr shortens its count to fit, so a text of fewer than 3 bytes simply does not match.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

std::optional<double> number(std::string_view text) {
  text = trim(text);
  // strtod also takes hex, "inf" and "nan": only plain decimals are numbers in chart files.
  if (text.empty() || text.size() > 64) return std::nullopt;
  for (char c : text) {
    if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+' ||
          c == 'e' || c == 'E'))
      return std::nullopt;
  }
  // strtod needs a terminating zero, which a string_view does not promise.
  const std::string copy(text);
  char* end = nullptr;
  // strtod sets errno only on failure, so an old ERANGE would otherwise reject a good number.
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  // The end check refuses leftovers: "1.5.2" stops after "1.5" and "1-2" after "1".
  if (end != copy.c_str() + copy.size() || errno == ERANGE || !std::isfinite(value))
    return std::nullopt;
  return value;
}

std::optional<long long> integer(std::string_view text) {
  const auto value = number(text);
  // Judged by value, not spelling: "3.0" and "1e3" pass, "3.5" does not. The range check also
  // keeps the cast below defined.
  if (!value || *value != std::floor(*value) || std::fabs(*value) > std::numeric_limits<int>::max())
    return std::nullopt;
  return static_cast<long long>(*value);
}

std::string oneLine(std::string_view text, std::size_t limit) {
  std::string out;
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    out.push_back(u < 0x20 || u == 0x7F ? ' ' : c);
  }
  if (out.size() > limit) {
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the cut moves back to its first
    // byte. With limit 4 and a two-byte character at bytes 3 and 4, the cut goes to 3. The dots
    // come on top of the limit.
    std::size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
    out += "...";
  }
  return out;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const auto at = text.find(separator);
    // Empty parts are kept, so "a,,b" gives three and an empty text gives one; parts[0] always
    // exists.
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

std::vector<std::string_view> lines(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' || text[i] == '\r') {
      out.push_back(text.substr(start, i - start));
      // Steps over the '\n' of a "\r\n" pair, which would otherwise add an empty line.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = i + 1;
    }
  }
  // A line ending at the very end of the text adds no empty last line.
  if (start < text.size()) out.push_back(text.substr(start));
  return out;
}

std::string extension(std::string_view fileName) {
  // The folders go first, so the dot in "songs.v2/track" is not taken for an extension.
  fileName = baseName(fileName);
  const auto dot = fileName.rfind('.');
  return dot == std::string_view::npos ? std::string() : lower(fileName.substr(dot + 1));
}

std::string_view baseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool finishChart(ImportedChart& chart, std::vector<std::string>& warnings, std::string& why) {
  chart.name = oneLine(trim(chart.name), 100);
  auto& notes = chart.notes;
  const auto before = notes.size();
  // Written as a negated range so that a NaN time, which fails every comparison, is dropped as
  // well.
  std::erase_if(notes, [&](const ImportedNote& n) {
    return !(n.seconds >= 0 && n.seconds <= kMaxNoteSeconds) || n.lane < 0 || n.lane >= chart.keys;
  });
  if (notes.size() != before) {
    warnings.push_back("chart \"" + chart.name + "\": " + std::to_string(before - notes.size()) +
                       " notes before the audio's start, past its end or out of lanes dropped");
  }
  // The duplicate removal and the density check below both need this order.
  std::sort(notes.begin(), notes.end(), [](const ImportedNote& a, const ImportedNote& b) {
    return a.seconds != b.seconds ? a.seconds < b.seconds : a.lane < b.lane;
  });
  // unique compares neighbours only; sorting has put notes of equal time and lane side by side.
  notes.erase(std::unique(notes.begin(), notes.end(),
                          [](const ImportedNote& a, const ImportedNote& b) {
                            return a.lane == b.lane && std::fabs(a.seconds - b.seconds) < 1e-6;
                          }),
              notes.end());
  if (notes.empty()) {
    why = "chart \"" + chart.name + "\" has no notes";
    return false;
  }
  if (notes.size() > kMaxChartNotes) {
    why = "chart \"" + chart.name + "\" has more than " + std::to_string(kMaxChartNotes) + " notes";
    return false;
  }
  // Slides a window shorter than one second over the sorted notes. For 0.0, 0.4 and 1.0, reaching
  // 1.0 moves `first` to 0.4 and leaves 2 notes. `first` cannot pass `last`, as a note is 0
  // seconds from itself.
  for (std::size_t first = 0, last = 0; last < notes.size(); ++last) {
    while (notes[last].seconds - notes[first].seconds >= 1.0) ++first;
    if (last - first + 1 > kMaxNotesPerSecond) {
      why = "chart \"" + chart.name + "\" has more than " + std::to_string(kMaxNotesPerSecond) +
            " notes within one second";
      return false;
    }
  }
  return true;
}

bool finishSong(ImportedSong& song, std::string& error) {
  song.title = oneLine(trim(song.title));
  song.artist = oneLine(trim(song.artist));
  std::string first;
  std::vector<ImportedChart> kept;
  for (auto& chart : song.charts) {
    std::string why;
    if (finishChart(chart, song.warnings, why)) {
      kept.push_back(std::move(chart));
    } else {
      song.warnings.push_back(why);
      // Every failure becomes a warning, but only the first can become the error.
      if (first.empty()) first = why;
    }
  }
  song.charts = std::move(kept);
  if (song.charts.empty()) {
    error = first.empty() ? "no charts" : first;
    return false;
  }
  return true;
}

}  // namespace kes::formats
