/*
 * Reads, sets and lists the shared values by text name. Two static tables serve all three jobs:
 * one gives a plain name its kind and member, the other gives a record array's name its member. A
 * name is tried among the scalars first and then, if it has the form NAME[i], among the arrays.
 * userSongs, cancion and songLanes are in neither table, so they cannot be reached from here.
 */
#include "state/globals_table.hpp"

#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>

namespace kes {

namespace {

// The kind says what the untyped pointer from `at` points to: Int an int, Real a double, Text a
// std::string, Colour a Color. getGlobal and setGlobal cast by it alone, so a row whose kind does
// not match its member is undefined behaviour that the compiler will not catch.
struct Slot {
  enum class Kind { Int, Real, Text, Colour } kind;
  std::function<void*(Globals&)> at;
};

template <class T>
Slot slot(Slot::Kind k, T Globals::*m) {
  // Captures the member, not an address, so one static table serves whichever Globals is passed
  // in.
  return {k, [m](Globals& g) -> void* { return &(g.*m); }};
}

const std::map<std::string, Slot>& scalars() {
  using K = Slot::Kind;
  static const std::map<std::string, Slot> t{
      {"nivel", slot(K::Int, &Globals::nivel)},
      {"nivel_maximo", slot(K::Int, &Globals::nivel_maximo)},
      {"Albun", slot(K::Int, &Globals::Albun)},
      {"Albun_Maximo", slot(K::Int, &Globals::Albun_Maximo)},
      {"Albun_Name", slot(K::Text, &Globals::Albun_Name)},
      {"name_song", slot(K::Text, &Globals::name_song)},
      {"menu_song", slot(K::Int, &Globals::menu_song)},
      {"colorxd", slot(K::Colour, &Globals::colorxd)},
      {"dificultad", slot(K::Text, &Globals::dificultad)},
      {"gamemodes", slot(K::Int, &Globals::gamemodes)},
      {"calibration", slot(K::Real, &Globals::calibration)},
      {"vida", slot(K::Real, &Globals::vida)},
      {"puntaje", slot(K::Real, &Globals::puntaje)},
      {"negrito", slot(K::Real, &Globals::negrito)},
      {"volumen", slot(K::Real, &Globals::volumen)},
      {"delta_factor", slot(K::Real, &Globals::delta_factor)},
      {"creador", slot(K::Int, &Globals::creador)},
      {"hack", slot(K::Int, &Globals::hack)},
  };
  return t;
}

const std::map<std::string, Records Globals::*>& arrays() {
  static const std::map<std::string, Records Globals::*> t{
      {"pianorecord1", &Globals::pianorecord1}, {"pianorecord2", &Globals::pianorecord2},
      {"pianorecord3", &Globals::pianorecord3}, {"record1", &Globals::record1},
      {"record2", &Globals::record2},           {"record3", &Globals::record3}};
  return t;
}

// "pianorecord3[1]" -> ("pianorecord3", 1)
bool splitIndex(const std::string& name, std::string& base, int& index) {
  auto open = name.find('[');
  // An empty name has no bracket, so the first test returns before back() is called on it.
  if (open == std::string::npos || name.back() != ']') return false;
  base = name.substr(0, open);
  // For "pianorecord3[10]" open is 12 and the size 16, so this takes 16 - 12 - 2 = 2 characters
  // from position 13.
  std::string digits = name.substr(open + 1, name.size() - open - 2);
  // Two digits are enough for slots 0 to 10 and keep atoi far from overflow; "99" gets through
  // here and fails the range test below.
  if (digits.empty() || digits.size() > 2) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  index = std::atoi(digits.c_str());
  return index >= 0 && index < kRecordSlots;
}

bool number(const std::string& s, double& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // The whole text must be used up, so "5x" fails. strtod also accepts "inf" and "nan", which
  // isfinite turns away.
  return end && *end == '\0' && std::isfinite(out);
}

}  // namespace

std::optional<GlobalValue> getGlobal(const Globals& cg, const std::string& name) {
  // The slots take a non-const Globals. The cast is only for them: this function reads through the
  // pointer and returns copies.
  Globals& g = const_cast<Globals&>(cg);
  if (auto it = scalars().find(name); it != scalars().end()) {
    void* p = it->second.at(g);
    switch (it->second.kind) {
      case Slot::Kind::Int:
        // GlobalValue has no int alternative, so whole numbers come back as doubles.
        return static_cast<double>(*static_cast<int*>(p));
      case Slot::Kind::Real:
        return *static_cast<double*>(p);
      case Slot::Kind::Text:
        return *static_cast<std::string*>(p);
      case Slot::Kind::Colour:
        return *static_cast<Color*>(p);
    }
  }
  std::string base;
  int i = 0;
  if (splitIndex(name, base, i))
    if (auto it = arrays().find(base); it != arrays().end())
      return (g.*(it->second))[static_cast<std::size_t>(i)];
  return std::nullopt;
}

// Each check comes before its store, so a refused text leaves the value as it was. The error text
// is written only on failure.
bool setGlobal(Globals& g, const std::string& name, const std::string& text, std::string& error) {
  double v = 0;
  if (auto it = scalars().find(name); it != scalars().end()) {
    void* p = it->second.at(g);
    switch (it->second.kind) {
      case Slot::Kind::Text:
        *static_cast<std::string*>(p) = text;
        return true;
      case Slot::Kind::Colour: {
        int r, gr, b;
        if (std::sscanf(text.c_str(), "%d,%d,%d", &r, &gr, &b) != 3) {
          error = name + " takes R,G,B";
          return false;
        }
        *static_cast<Color*>(p) = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(gr),
                                   static_cast<std::uint8_t>(b)};
        return true;
      }
      case Slot::Kind::Int:
        // The 1e9 limit keeps the cast below within a 32-bit int. "1e3" passes as 1000; "2.5" does
        // not.
        if (!number(text, v) || v != std::floor(v) || std::fabs(v) > 1e9) {
          error = name + " takes a whole number";
          return false;
        }
        *static_cast<int*>(p) = static_cast<int>(v);
        return true;
      case Slot::Kind::Real:
        if (!number(text, v)) {
          error = name + " takes a number";
          return false;
        }
        *static_cast<double*>(p) = v;
        return true;
    }
  }
  std::string base;
  int i = 0;
  if (splitIndex(name, base, i))
    if (auto it = arrays().find(base); it != arrays().end()) {
      if (!number(text, v)) {
        error = name + " takes a number";
        return false;
      }
      (g.*(it->second))[static_cast<std::size_t>(i)] = v;
      return true;
    }
  error = "unknown shared value \"" + name + "\"";
  return false;
}

std::vector<std::string> globalNames() {
  std::vector<std::string> out;
  for (const auto& [n, s] : scalars()) out.push_back(n);
  // Spelled the way splitIndex takes names apart, so each listed name can be passed back to
  // getGlobal or setGlobal.
  for (const auto& [n, a] : arrays())
    for (int i = 0; i < kRecordSlots; ++i) out.push_back(n + "[" + std::to_string(i) + "]");
  return out;
}

}  // namespace kes
