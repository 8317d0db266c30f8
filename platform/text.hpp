#pragma once
// Small text helpers every reader of outside text shares: one trim, one NAME=VALUE splitter.
#include <optional>
#include <string_view>
#include <utility>

namespace kes {

// The text without the spaces, tabs and line-end characters around it.
inline std::string_view trim(std::string_view s) {
  constexpr std::string_view kSpace = " \t\r\n";
  const auto b = s.find_first_not_of(kSpace);
  if (b == std::string_view::npos) return {};
  return s.substr(b, s.find_last_not_of(kSpace) - b + 1);
}

// "NAME=VALUE" split at its first '=': nothing when there is no '=' or the name is empty. The
// value may be empty or hold further '='.
inline std::optional<std::pair<std::string_view, std::string_view>> splitNameValue(
    std::string_view s) {
  const auto eq = s.find('=');
  if (eq == std::string_view::npos || eq == 0) return std::nullopt;
  return std::pair{s.substr(0, eq), s.substr(eq + 1)};
}

}  // namespace kes
