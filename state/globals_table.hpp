#pragma once
// The shared values by their names, for the simulator's --set and --trace.
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "state/globals.hpp"

namespace kes {

using GlobalValue = std::variant<double, std::string, Color>;

// "vida", "dificultad", "pianorecord3[1]", ... ; nullopt for an unknown name.
std::optional<GlobalValue> getGlobal(const Globals& g, const std::string& name);
// Sets a value from text; returns false (with a reason) for an unknown name or a bad value.
bool setGlobal(Globals& g, const std::string& name, const std::string& text, std::string& error);
// Every plain name (arrays as NAME[0] .. NAME[10]).
std::vector<std::string> globalNames();

}  // namespace kes
