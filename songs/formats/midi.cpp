#include "songs/formats/formats.hpp"

namespace kes {

std::optional<ImportedSong> readFiveFretMidi(std::string_view, std::string& error) {
  error = "MIDI files are not read yet";
  return std::nullopt;
}

}  // namespace kes
