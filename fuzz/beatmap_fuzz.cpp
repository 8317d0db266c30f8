// The beatmap reader (.osu).
#include <cstdint>
#include <string_view>

#include "fuzz/song_check.hpp"

// The bytes are parsed in memory as map.osu; result and error go to checkSong even when reading
// fails.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto song = kes::readChartFile("map.osu", text, error);
  kes::fuzz::checkSong("beatmap", song, error);
  return 0;
}
