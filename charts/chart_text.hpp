#pragma once
// Chart entries as text, and the strict reader of recorder files (the INI form in which the
// recorder saves and the built-in charts are stored).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

// A chart as the level controller holds it: index 0 is unused and empty, entries from 1.
struct ChartText {
  std::vector<std::string> Alarm_;
  std::vector<std::string> Nota_;
  // Number of entries (the arrays hold one more, for index 0).
  std::size_t entries() const { return Nota_.empty() ? 0 : Nota_.size() - 1; }
};

// The time of a chart entry as a number of ticks. Accepts what the game's text-to-number
// conversion accepts (an optional sign, digits with an optional fraction); anything else,
// including an empty text, trailing characters or a value out of range, gives nothing.
std::optional<double> chartNumber(std::string_view text);

// True for the six-decimal form of a whole number: digits without sign or leading zeros,
// a point and exactly six zeros ("11.000000", "0.000000").
bool isSixDecimal(std::string_view text);

// The six-decimal form of a whole number of ticks or of a lane code.
std::string sixDecimalText(long long value);

// Recorder files larger than this are refused: a full-length chart is under 200 KB.
inline constexpr std::size_t kMaxRecorderFileBytes = 4u << 20;
// Entry numbers above this are refused (ten times the longest chart).
inline constexpr long kMaxEntryNumber = 100000;

struct RecorderFile {
  std::string section;  // the section name, for example "2.txt"
  ChartText chart;
};

struct RecorderRead {
  std::optional<RecorderFile> file;  // set when the text is a well-formed recorder file
  std::string error;                 // otherwise, what is wrong, naming the first offending line
};

// Reads a recorder file strictly: one section, only "Nota_[i]" and "Alarm_[i]" keys, each at
// most once, both for every entry from 1 to n without holes, values in the six-decimal form.
// Blank lines and comment lines (';' or '#') are allowed. Order of keys does not matter.
RecorderRead readRecorderText(std::string_view text);

// Reads the file at `path` with readRecorderText; a missing, unreadable or oversized file is an
// error too.
RecorderRead readRecorderFile(const std::string& path);

// The text of a recorder file for `chart` with the given section name, written in the order
// and spacing the recorder's save produces (entry n first, lane code before time).
std::string recorderText(const std::string& section, const ChartText& chart);

}  // namespace kes
