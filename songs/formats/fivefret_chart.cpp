#include "songs/formats/formats.hpp"

namespace kes {

std::optional<ImportedSong> readFiveFretChart(std::string_view, std::string& error) {
  error = ".chart files are not read yet";
  return std::nullopt;
}

}  // namespace kes
