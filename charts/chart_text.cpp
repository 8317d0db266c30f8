/*
 * Turns recorder-file text into a ChartText and back, and judges the number texts a chart is made
 * of. Reading from disk checks the file's kind and size, loads it whole and hands it to the text
 * reader. That reader first gathers values by entry number, in whatever order the keys come, and
 * only then walks the numbers upwards to find holes and build the two arrays. The first failure
 * ends the reading with an error and no file. Writing checks nothing, so its output reads back
 * only if section name, entries and values meet the reader's rules.
 */
#include "charts/chart_text.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/ini.hpp"
#include "platform/numbers.hpp"
#include "platform/text.hpp"

namespace kes {

// The sign is taken off first, so the scan needs to allow only digits and points; a second sign,
// as in "+-5", is refused there.
std::optional<double> chartNumber(std::string_view text) {
  std::string_view s = text;
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  // from_chars would also take "inf", "nan" and exponents; the game's numbers are plain.
  std::size_t digits = 0, points = 0;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.') {
      ++points;
    } else {
      return std::nullopt;
    }
  }
  // "5." and ".5" pass this test, while "." has no digit and "1.2.3" has two points.
  if (digits == 0 || points > 1) return std::nullopt;
  double v = 0;
  auto [ptr, ec] = parseDouble(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return negative ? -v : v;
}

bool isSixDecimal(std::string_view text) {
  const auto point = text.find('.');
  if (point == std::string_view::npos || point == 0) return false;
  if (text.substr(point) != ".000000") return false;
  const auto whole = text.substr(0, point);
  if (whole.size() > 1 && whole.front() == '0') return false;
  for (char c : whole) {
    if (c < '0' || c > '9') return false;
  }
  // Fifteen digits stay below 2^53, so every accepted whole number is held exactly by a double.
  return whole.size() <= 15;
}

std::string sixDecimalText(long long value) { return sixDecimal(static_cast<double>(value)); }

namespace {

// "Nota_[12]" -> field 0, 12; "Alarm_[3]" -> field 1, 3; anything else -> field -1.
struct KeyName {
  int field = -1;
  long index = 0;
};

KeyName parseKey(std::string_view key) {
  KeyName k;
  std::string_view rest;
  if (key.starts_with("Nota_[")) {
    k.field = 0;
    rest = key.substr(6);
  } else if (key.starts_with("Alarm_[")) {
    k.field = 1;
    rest = key.substr(7);
  } else {
    return {};
  }
  // "Nota_[12]" leaves "12]" here; "Nota_[]" leaves only "]", too short to hold a digit and the
  // bracket.
  if (rest.size() < 2 || rest.back() != ']') return {};
  rest.remove_suffix(1);
  // One spelling per number: "Nota_[01]" cannot pass as a second name for entry 1. A lone "0" goes
  // through and is refused by readRecorderText with its own message.
  if (rest.size() > 1 && rest.front() == '0') return {};
  long v = 0;
  auto [ptr, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), v);
  if (ec != std::errc() || ptr != rest.data() + rest.size() || v < 0) {
    // An index too large to hold is still a chart entry number, only far out of range.
    if (ec == std::errc::result_out_of_range) {
      k.index = kMaxEntryNumber + 1;
      return k;
    }
    return {};
  }
  k.index = v;
  return k;
}

struct Slot {
  std::string value[2];
  int line[2] = {0, 0};
};

}  // namespace

RecorderRead readRecorderText(std::string_view text) {
  RecorderRead out;
  auto fail = [&](int line, const std::string& what) {
    out.error = line > 0 ? "line " + std::to_string(line) + ": " + what : what;
    return out;
  };
  if (text.size() > kMaxRecorderFileBytes) {
    return fail(0, "file too large (" + std::to_string(text.size()) + " bytes; at most " +
                       std::to_string(kMaxRecorderFileBytes) + ")");
  }
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  std::string section;
  bool haveSection = false;
  // The map's ascending order is what lets the final walk find a hole by comparing with the next
  // expected number.
  std::map<long, Slot> slots;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    auto end = text.find('\n', pos);
    // A last line without a newline ends at the text's end; pos then passes the size and the loop
    // stops.
    if (end == std::string_view::npos) end = text.size();
    const auto line = trim(text.substr(pos, end - pos));
    pos = end + 1;
    ++lineNo;
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.find('\0') != std::string_view::npos) return fail(lineNo, "contains a NUL byte");
    if (line.front() == '[') {
      // This also refuses a lone "[", so the size minus 2 below cannot wrap around.
      if (line.back() != ']') return fail(lineNo, "unclosed section header");
      if (haveSection) return fail(lineNo, "a second section; a recorder file has one");
      section = std::string(trim(line.substr(1, line.size() - 2)));
      haveSection = true;
      continue;
    }
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) return fail(lineNo, "not a key = value line");
    if (!haveSection) return fail(lineNo, "key before any section");
    const auto keyText = trim(line.substr(0, eq));
    const auto value = trim(line.substr(eq + 1));
    const KeyName key = parseKey(keyText);
    if (key.field < 0) {
      return fail(lineNo,
                  "unexpected key \"" + std::string(keyText) + "\" (only Nota_[i] and Alarm_[i])");
    }
    if (key.index < 1) return fail(lineNo, std::string(keyText) + ": entries start at 1");
    if (key.index > kMaxEntryNumber) {
      return fail(lineNo,
                  std::string(keyText) + ": entry number above " + std::to_string(kMaxEntryNumber));
    }
    Slot& slot = slots[key.index];
    if (slot.line[key.field] != 0) {
      return fail(lineNo, "duplicate key " + std::string(keyText) + " (first on line " +
                              std::to_string(slot.line[key.field]) + ")");
    }
    if (!isSixDecimal(value)) {
      return fail(lineNo, std::string(keyText) + " = \"" + std::string(value) +
                              "\" is not a whole number in the six-decimal form (like "
                              "\"11.000000\")");
    }
    slot.value[key.field] = std::string(value);
    slot.line[key.field] = lineNo;
  }
  if (!haveSection) return fail(0, "no section: not a recorder file");

  RecorderFile file;
  file.section = section;
  // The unused element 0 makes entry i sit at index i in both arrays.
  file.chart.Alarm_.emplace_back();
  file.chart.Nota_.emplace_back();
  long expected = 1;
  for (auto& [index, slot] : slots) {
    // With entries 1, 2 and 4 the walk meets 4 while expecting 3, and reports entry 3 as missing.
    if (index != expected) {
      return fail(0, "entry " + std::to_string(expected) + " is missing (entries go on at " +
                         std::to_string(index) + ")");
    }
    // A slot exists only because one of its keys was read, so the other field's line is known and
    // can be named.
    if (slot.line[0] == 0)
      return fail(slot.line[1], "entry " + std::to_string(index) + " has no Nota_");
    if (slot.line[1] == 0)
      return fail(slot.line[0], "entry " + std::to_string(index) + " has no Alarm_");
    file.chart.Nota_.push_back(std::move(slot.value[0]));
    file.chart.Alarm_.push_back(std::move(slot.value[1]));
    ++expected;
  }
  out.file = std::move(file);
  return out;
}

RecorderRead readRecorderFile(const std::string& path) {
  RecorderRead out;
  // A folder opens as a stream of absurd size, and a FIFO would block: only regular files.
  std::error_code ec;
  // With the error code passed, status does not throw; a path that does not exist goes on to the
  // open below and fails there.
  const auto st = std::filesystem::status(path, ec);
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    out.error = path + " is not a regular file";
    return out;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out.error = "cannot open " + path;
    return out;
  }
  in.seekg(0, std::ios::end);
  const auto size = in.tellg();
  if (size < 0) {
    out.error = "cannot read " + path;
    return out;
  }
  // Checked before the buffer is allocated, so an oversized file is never loaded.
  if (static_cast<std::size_t>(size) > kMaxRecorderFileBytes) {
    out.error = "file too large (" + std::to_string(static_cast<long long>(size)) +
                " bytes; at most " + std::to_string(kMaxRecorderFileBytes) + ")";
    return out;
  }
  in.seekg(0);
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), size);
  if (!in) {
    out.error = "cannot read " + path;
    return out;
  }
  return readRecorderText(text);
}

std::string recorderText(const std::string& section, const ChartText& chart) {
  std::string out = "[" + section + "]\n";
  // Counting down to 1 skips the unused element 0, and a chart without entries gives only the
  // section line. The count comes from Nota_, so Alarm_ must be at least as long.
  for (std::size_t i = chart.entries(); i >= 1; --i) {
    out += "Nota_[" + std::to_string(i) + "] = " + chart.Nota_[i] + "\n";
    out += "Alarm_[" + std::to_string(i) + "] = " + chart.Alarm_[i] + "\n";
  }
  return out;
}

}  // namespace kes
