#pragma once
// Subcommands of kestrune-chart that live in their own files.
#include <string>

namespace kes {

// Writes a level's track, with a click on each chart note when asked. Returns the exit code.
int runRender(int level, const std::string& file, bool clicks);

}  // namespace kes
