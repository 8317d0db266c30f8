#pragma once
// Reading a real number as std::from_chars does (no leading space or '+', a '.' decimal point
// whatever the locale, the end of what was read in `ptr`), on every standard library: the
// browser build's libc++ has no from_chars for doubles.
#include <charconv>

namespace kes {

// from_chars's general format: [-] digits [. digits] [e|E [+|-] digits], or inf, infinity, nan.
std::from_chars_result parseDouble(const char* first, const char* last, double& value);
// The same by the C library, used where from_chars for doubles is missing (tested everywhere).
std::from_chars_result parseDoubleByStrtod(const char* first, const char* last, double& value);

}  // namespace kes
