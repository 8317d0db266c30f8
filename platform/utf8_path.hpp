#pragma once
// The game keeps paths as UTF-8 text (SDL hands them over that way). On Windows a narrow
// string given to std::filesystem::path or to a file stream is read in the system's code page,
// so a folder with letters outside it (a user name such as "Zoë") could not be opened. These
// two turn UTF-8 text into a path and back without that detour; on Linux they change nothing.
#include <filesystem>
#include <string>
#include <string_view>

namespace kes {

inline std::filesystem::path pathFromUtf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string pathToUtf8(const std::filesystem::path& p) {
  const std::u8string s = p.u8string();
  return std::string(s.begin(), s.end());
}

}  // namespace kes
