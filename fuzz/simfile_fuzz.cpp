// The text chart readers: the first byte picks a .sm, a .ssc or a five-fret notes.chart.
#include <cstdint>
#include <string_view>

#include "fuzz/song_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  static const char* const kNames[] = {"song.sm", "song.ssc", "notes.chart"};
  std::string error;
  const auto song = kes::readChartFile(kNames[data[0] % 3], text, error);
  kes::fuzz::checkSong("simfile", song, error);
  return 0;
}
