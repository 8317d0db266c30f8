// `kestrune-chart import --fix`: any recorder file either is refused with a reason or becomes
// a valid chart, which imports again unchanged without --fix and survives the file form.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "charts/chart_check.hpp"
#include "charts/chart_text.hpp"
#include "charts/import.hpp"

namespace {

// Aborts so that the fuzzer reports the input as a crash; code after a failed check never runs.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "import --fix: %s\n", what.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto read =
      kes::readRecorderText(std::string_view(reinterpret_cast<const char*>(data), size));
  // Bytes that don't read as a recorder file end the run here, before the importer sees them.
  if (!read.file) return 0;
  const kes::ImportResult fixed = kes::importRecording(read.file->chart, true);
  if (!fixed.ok) {
    if (fixed.error.empty()) fail("refused without a reason");
    return 0;
  }
  const kes::ChartStats stats = kes::chartStats(fixed.chart);
  if (!stats.valid) fail("a fixed chart is not valid: " + stats.error);
  // Fixing is off this time, so the chart must pass as it stands, without a second repair.
  const kes::ImportResult again = kes::importRecording(fixed.chart, false);
  if (!again.ok) fail("a fixed chart is refused: " + again.error);
  // Compares field texts, not numbers: 5 rewritten as 5.000000 would count as a change.
  if (again.chart.Nota_ != fixed.chart.Nota_ || again.chart.Alarm_ != fixed.chart.Alarm_)
    fail("importing a fixed chart changed it");
  // The section name 2.txt is not compared below, only the two field lists.
  const auto back = kes::readRecorderText(kes::recorderText("2.txt", fixed.chart));
  if (!back.file) fail("the written chart does not read back: " + back.error);
  if (back.file->chart.Nota_ != fixed.chart.Nota_ || back.file->chart.Alarm_ != fixed.chart.Alarm_)
    fail("the written chart reads back otherwise");
  return 0;
}
