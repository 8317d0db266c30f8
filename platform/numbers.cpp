#include "platform/numbers.hpp"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

namespace kes {

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

bool startsWithNoCase(const char* p, const char* last, std::string_view word) {
  if (static_cast<std::size_t>(last - p) < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(p[i])) != word[i]) return false;
  return true;
}

// The end of the longest prefix from_chars would read, or `first` when there is none.
const char* numberEnd(const char* first, const char* last) {
  const char* p = first;
  if (p < last && *p == '-') ++p;
  if (startsWithNoCase(p, last, "infinity")) return p + 8;
  if (startsWithNoCase(p, last, "inf")) return p + 3;
  if (startsWithNoCase(p, last, "nan")) {
    p += 3;
    // nan(chars): the optional payload, only when closed.
    if (p < last && *p == '(') {
      const char* q = p + 1;
      while (q < last && (std::isalnum(static_cast<unsigned char>(*q)) || *q == '_')) ++q;
      if (q < last && *q == ')') return q + 1;
    }
    return p;
  }
  const char* digits = p;
  while (p < last && digit(*p)) ++p;
  bool any = p > digits;
  if (p < last && *p == '.') {
    const char* frac = ++p;
    while (p < last && digit(*p)) ++p;
    any = any || p > frac;
  }
  if (!any) return first;
  if (p < last && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (q < last && (*q == '+' || *q == '-')) ++q;
    const char* exp = q;
    while (q < last && digit(*q)) ++q;
    if (q > exp) p = q;  // a bare 'e' is not part of the number
  }
  return p;
}

}  // namespace

std::from_chars_result parseDoubleByStrtod(const char* first, const char* last, double& value) {
  const char* end = numberEnd(first, last);
  if (end == first) return {first, std::errc::invalid_argument};
  const std::string text(first, end);  // strtod needs an end, and reads only what we checked
  errno = 0;
  char* stop = nullptr;
  const double v = std::strtod(text.c_str(), &stop);
  if (errno == ERANGE) return {end, std::errc::result_out_of_range};
  value = v;
  return {first + (stop - text.c_str()), std::errc{}};
}

std::from_chars_result parseDouble(const char* first, const char* last, double& value) {
#if defined(_LIBCPP_VERSION)
  return parseDoubleByStrtod(first, last, value);
#else
  return std::from_chars(first, last, value);
#endif
}

}  // namespace kes
