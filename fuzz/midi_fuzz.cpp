// The MIDI reader of five-fret notes.mid files.
#include <cstdint>
#include <string_view>

#include "fuzz/song_check.hpp"

// The fixed name selects the MIDI reader whatever the bytes hold; checkSong aborts on a broken
// promise, so refusals also return 0.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto song = kes::readChartFile("notes.mid", bytes, error);
  kes::fuzz::checkSong("midi", song, error);
  return 0;
}
