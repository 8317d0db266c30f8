// The recorder-file reader and the chart checker. The first byte picks the road:
// even: the bytes are a recorder file; it reads or is refused with a message, and a file that
//       reads, written out again, reads to the same chart;
// odd:  the rest is a chart of raw field texts (alternate lines: time, lane code), as the
//       importer or a hand-edited chart may hand it over, for the checker and the note reader.
// Either way, a chart the checker passes is laid out as one note per entry but the last.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "charts/chart_check.hpp"
#include "charts/chart_text.hpp"

namespace {

void fail(const std::string& what) {
  std::fprintf(stderr, "chart: %s\n", what.c_str());
  std::abort();
}

void checkChart(const kes::ChartText& chart) {
  const kes::ChartStats s = kes::chartStats(chart);
  if (s.valid != s.error.empty()) fail("validity and message disagree: " + s.error);
  if (!s.valid) return;
  const auto notes = kes::readChartNotes(chart.Alarm_, chart.Nota_);
  if (static_cast<long>(notes.size()) != s.entries - 1)
    fail("a valid chart of " + std::to_string(s.entries) + " entries lays out " +
         std::to_string(notes.size()) + " notes");
  long perLane = 0;
  for (long c : s.codes) perLane += c;
  if (perLane != s.entries - 1) fail("lane counts do not add up to the notes");
  for (std::size_t i = 1; i < notes.size(); ++i)
    if (!(notes[i].time > notes[i - 1].time)) fail("note times of a valid chart do not increase");
  if (s.smallestGap && *s.smallestGap <= 0) fail("a valid chart with a gap of zero or less");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    const kes::RecorderRead r = kes::readRecorderText(text);
    if (!r.file) {
      if (r.error.empty()) fail("refused without a message");
      return 0;
    }
    const kes::ChartText& chart = r.file->chart;
    if (chart.Alarm_.size() != chart.Nota_.size()) fail("fields of unequal length");
    const std::string again = kes::recorderText(r.file->section, chart);
    const kes::RecorderRead back = kes::readRecorderText(again);
    if (!back.file) fail("the written file does not read: " + back.error + "\n" + again);
    if (back.file->section != r.file->section || back.file->chart.Alarm_ != chart.Alarm_ ||
        back.file->chart.Nota_ != chart.Nota_)
      fail("the written file reads differently:\n" + again);
    checkChart(chart);
    return 0;
  }
  kes::ChartText chart;
  chart.Alarm_.emplace_back();
  chart.Nota_.emplace_back();
  bool time = true;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    (time ? chart.Alarm_ : chart.Nota_).emplace_back(text.substr(pos, end - pos));
    time = !time;
    pos = end + 1;
  }
  checkChart(chart);
  return 0;
}
