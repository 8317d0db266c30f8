// Choosing a reader by the file's name, and the game's own recorder files.
#include "songs/formats/formats.hpp"

#include <cmath>

#include "charts/chart_text.hpp"
#include "songs/formats/text.hpp"

namespace kes {

// This list has to match the branches of readChartFile. songFoldersIn relies on it as well, so an
// extension added here also changes which folders count as songs.
bool isChartFileName(std::string_view fileName) {
  const auto ext = formats::extension(fileName);
  return ext == "sm" || ext == "ssc" || ext == "osu" || ext == "mid" || ext == "midi" ||
         ext == "chart" || ext == "txt";
}

std::optional<ImportedSong> readChartFile(std::string_view fileName, std::string_view bytes,
                                          std::string& error) {
  const std::string name(formats::baseName(fileName));
  // The size is checked before any reader runs, so none of them is handed more than the limit.
  // Shifting by 20 turns bytes into the 32 MB of the message.
  if (bytes.size() > kMaxChartFileBytes) {
    error = formats::oneLine(name) + ": larger than " + std::to_string(kMaxChartFileBytes >> 20) +
            " MB, too large for a chart";
    return std::nullopt;
  }
  const auto ext = formats::extension(fileName);
  std::string why;
  std::optional<ImportedSong> song;
  if (ext == "sm" || ext == "ssc") {
    song = readSimfile(bytes, ext == "ssc", why);
  } else if (ext == "osu") {
    song = readOsuBeatmap(bytes, why);
  } else if (ext == "mid" || ext == "midi") {
    song = readFiveFretMidi(bytes, why);
  } else if (ext == "chart") {
    song = readFiveFretChart(bytes, why);
  } else if (ext == "txt") {
    song = readRecorderChart(bytes, why);
  } else {
    why = "not a chart file this game reads (.sm, .ssc, .osu, .mid, .chart or .txt)";
  }
  // `error` is written only on a refusal; after a success it keeps whatever the caller had in it.
  if (!song) error = formats::oneLine(name + ": " + why, 300);
  return song;
}

std::optional<ImportedSong> readRecorderChart(std::string_view text, std::string& error) {
  const RecorderRead read = readRecorderText(text);
  if (!read.file) {
    error = read.error;
    return std::nullopt;
  }
  const ChartText& chart = read.file->chart;
  ImportedSong song;
  song.format = "recorder";
  ImportedChart out;
  out.name = "Recorded";
  out.rank = kRankMedium;
  out.keys = 5;
  // Entry times count ticks of 1/60 s from the track's first sample, as the recorder saved them.
  constexpr double kTicksPerSecond = 60;
  // Entries count from 1, so the loop includes entries() itself and leaves index 0 alone.
  for (std::size_t i = 1; i <= chart.entries(); ++i) {
    const std::string& code = chart.Nota_[i];
    // This code ends the chart: entries after it are not read, even sound ones.
    if (code == "6.000000") break;
    int lane = -1;
    for (int l = 1; l <= 5; ++l) {
      // Codes are compared as text, 1 to 5 giving lanes 0 to 4.
      if (code == sixDecimalText(l)) lane = l - 1;
    }
    const auto ticks = chartNumber(chart.Alarm_[i]);
    // Entries with another code or an unreadable time are dropped without a warning.
    if (lane < 0 || !ticks) continue;
    // An entry at 90 ticks lies at 90 / 60 = 1.5 seconds.
    out.notes.push_back({*ticks / kTicksPerSecond, lane});
  }
  song.charts.push_back(std::move(out));
  if (!formats::finishSong(song, error)) return std::nullopt;
  return song;
}

}  // namespace kes
