#pragma once
// Small text and chart helpers shared by the readers (not part of the library's interface).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "songs/formats/formats.hpp"

namespace kes::formats {

std::string lower(std::string_view text);
std::string_view trim(std::string_view text);
// The text without a leading UTF-8 byte-order mark.
std::string_view withoutBom(std::string_view text);
// A finite decimal number (sign, digits, fraction, exponent), the whole text; nothing else.
std::optional<double> number(std::string_view text);
// A whole number within int's range, the whole text.
std::optional<long long> integer(std::string_view text);
// The text on one line: control characters become spaces, and past `limit` bytes it is cut
// (on a character boundary) and ends in "...". For names shown in messages and lists.
std::string oneLine(std::string_view text, std::size_t limit = 200);
// The text split at every `separator`.
std::vector<std::string_view> split(std::string_view text, char separator);
// The text split into lines, "\r\n", "\n" and "\r" alike.
std::vector<std::string_view> lines(std::string_view text);
// The extension of a file name after its last '.', lower case ("" when none).
std::string extension(std::string_view fileName);
// The part of a '/'-separated path after its last '/'.
std::string_view baseName(std::string_view path);

// Brings a chart into its final form: drops notes outside [0, kMaxNoteSeconds] or out of
// its lanes, sorts by time then lane, keeps one of notes alike, and checks the note count and
// density. False with `why` when the chart cannot be played (nothing left, too many or too
// dense notes); notes dropped along the way add a warning to `warnings`.
bool finishChart(ImportedChart& chart, std::vector<std::string>& warnings, std::string& why);

// Finishes every chart of the song, keeping the sound ones; false with `error` (the first
// chart's reason) when none is left.
bool finishSong(ImportedSong& song, std::string& error);

}  // namespace kes::formats
