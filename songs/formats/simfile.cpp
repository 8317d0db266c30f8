#include "songs/formats/formats.hpp"

namespace kes {

std::optional<ImportedSong> readSimfile(std::string_view, bool, std::string& error) {
  error = "simfiles are not read yet";
  return std::nullopt;
}

}  // namespace kes
